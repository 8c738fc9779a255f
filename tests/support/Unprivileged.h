// Runs part of a test where permission bits bind. An ordinary user runs it in place; root
// (as in CI) runs it in a forked child that first gives the test's temporary folder to
// "nobody" and then becomes nobody, so that the refusals a user meets can be seen there too.
#pragma once

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <ftw.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace unprivileged {

constexpr uid_t kNobody = 65534;

inline int GiveToNobody(const char* path, const struct stat*, int, struct FTW*) {
    return ::lchown(path, kNobody, kNobody) == 0 ? 0 : 1;
}

// Runs `body` (which uses EXPECT/ASSERT as usual) as an unprivileged user. As root the
// child's failures are printed by the child and fail the test through its exit status; a
// child that hangs is ended by an alarm after a minute.
template <typename Body> void Run(Body body) {
    if (::geteuid() != 0) {
        body();
        return;
    }
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0) << "fork failed";
    if (pid == 0) {
        ::alarm(60);
        if (::nftw(testenv::Root().c_str(), GiveToNobody, 16, FTW_PHYS) != 0 ||
            ::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 ||
            ::geteuid() == 0)
            ::_exit(2);
        body();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status))
        << "the unprivileged part did not finish (status " << status << ")";
    ASSERT_NE(WEXITSTATUS(status), 2) << "could not become an unprivileged user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged part failed (see above)";
}

} // namespace unprivileged
