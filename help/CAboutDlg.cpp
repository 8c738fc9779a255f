/*
 * Ties the about box to its dialog template, IDD_ABOUTBOX.
 */
#include "CAboutDlg.h"

#include "res/ResourceIds.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}
