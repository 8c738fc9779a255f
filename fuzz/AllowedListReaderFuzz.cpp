// Feeds arbitrary bytes to the WhiteList.txt reader as a file and checks that what it
// loads is exactly the file's leading lines: at most 99, none with a line end inside,
// each taken byte for byte from the input, in order, with only CR LF or LF between them.
#include "settings/AllowedListFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

class InputFile {
public:
    InputFile() {
        std::string pattern = Folder() + "/velmora-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_dir = pattern;
        m_path = m_dir + "/WhiteList.txt";
    }
    ~InputFile() {
        ::unlink(m_path.c_str());
        ::rmdir(m_dir.c_str());
    }

    const std::string& Put(const std::uint8_t* data, std::size_t size) {
        int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            std::abort();
        std::size_t done = 0;
        while (done < size) {
            ssize_t n = ::write(fd, data + done, size - done);
            if (n <= 0)
                std::abort();
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
        return m_path;
    }

private:
    // Rewriting a file every run is the cost of this target; memory-backed folders make it
    // some thirty times faster than a disk.
    static std::string Folder() {
        const char* tmp = std::getenv("TMPDIR");
        if (tmp && *tmp)
            return tmp;
        if (::access("/dev/shm", W_OK | X_OK) == 0)
            return "/dev/shm";
        return "/tmp";
    }

    std::string m_dir;
    std::string m_path;
};

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "AllowedListReaderFuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static InputFile file;
    const std::string& path = file.Put(data, size);
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    std::vector<CString> lines = {CString("sentinel")};
    Check(AllowedListFile::Read(path.c_str(), lines), "an existing file was not read");
    Check(lines.size() <= static_cast<std::size_t>(AllowedListFile::MaxLines), "too many lines");

    std::size_t pos = 0;
    for (const CString& line : lines) {
        const std::string& text = line.str();
        Check(pos < size, "a line after the end of the input");
        Check(text.find('\n') == std::string::npos, "a line holds an LF");
        Check(input.substr(pos, text.size()) == text, "a line is not the input's next bytes");
        pos += text.size();
        if (pos == size)
            continue;
        Check(text.empty() || text.back() != '\r' || input[pos] != '\n',
              "a CR before LF was kept in the line");
        if (input[pos] == '\r' && pos + 1 < size && input[pos + 1] == '\n')
            pos += 2;
        else if (input[pos] == '\n')
            pos += 1;
        else
            Check(false, "a line stops short of its line end");
    }
    // Only the line limit may leave input unread.
    if (lines.size() < static_cast<std::size_t>(AllowedListFile::MaxLines))
        Check(pos == size, "input left unread below the line limit");
    return 0;
}
