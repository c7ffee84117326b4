#include "platform/file_dialog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExtension, const char* fileName,
                         DWORD flags, const char* filter, CWnd* parent)
    : m_open(openFileDialog),
      m_defaultExtension(defaultExtension ? defaultExtension : ""),
      m_fileName(fileName ? fileName : ""),
      m_flags(flags),
      m_filter(filter ? filter : ""),
      m_parent(parent) {}

std::string ToNameFilters(const std::string& filter) {
  std::string result;
  std::size_t pos = 0;
  while (pos < filter.size()) {
    std::size_t bar = filter.find('|', pos);
    if (bar == std::string::npos || bar == pos) break;
    std::string description = filter.substr(pos, bar - pos);
    std::size_t end = filter.find('|', bar + 1);
    if (end == std::string::npos) end = filter.size();
    std::string pattern = filter.substr(bar + 1, end - bar - 1);
    pos = end + 1;

    std::string patterns;
    std::size_t p = 0;
    while (p <= pattern.size()) {
      std::size_t semi = pattern.find(';', p);
      if (semi == std::string::npos) semi = pattern.size();
      std::string one = pattern.substr(p, semi - p);
      if (!one.empty()) {
        std::string upper = QString::fromStdString(one).toUpper().toStdString();
        patterns += (patterns.empty() ? "" : " ") + one;
        if (upper != one) patterns += " " + upper;
      }
      p = semi + 1;
    }
    if (!result.empty()) result += ";;";
    result += description + " (" + patterns + ")";
  }
  return result;
}

int CFileDialog::DoModal() {
  // Owned by the active window so that it opens above a window that stays
  // on top, as the framework does for dialogs without a parent.
  QWidget* owner = m_parent ? m_parent->m_hWnd : QApplication::activeModalWidget();
  if (!owner) owner = QApplication::activeWindow();
  QFileDialog dialog(owner);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !(m_flags & OFN_OVERWRITEPROMPT));
  dialog.setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(m_open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setWindowTitle(m_open ? "Open" : "Save As");
  std::string filters = ToNameFilters(m_filter);
  if (!filters.empty()) dialog.setNameFilter(QString::fromStdString(filters));
  if (!m_defaultExtension.empty()) dialog.setDefaultSuffix(QString::fromStdString(m_defaultExtension));
  if (!m_fileName.empty()) dialog.selectFile(QFile::decodeName(m_fileName.c_str()));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return IDCANCEL;
  m_path = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
  return IDOK;
}
