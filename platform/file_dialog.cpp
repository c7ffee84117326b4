#include "platform/file_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QTextCodec>

#include "effects/geometry.h"

#include "platform/dialog_window.h"

namespace {

// Linux file names are bytes, and Qt turns them into text with the locale's
// codec. Under UTF-8, a name that is not valid UTF-8 would not come back
// (its bad bytes become U+FFFD), so Qt lists no such file at all. This codec
// is UTF-8 that carries each byte it cannot decode as the lone surrogate
// U+DC00 + byte, and turns that back into the byte: every name survives.
class FileNameCodec : public QTextCodec {
 public:
  QByteArray name() const override { return "UTF-8 (keeping undecodable bytes)"; }
  int mibEnum() const override { return 2106; }  // not UTF-8's 106: Qt would test names itself

 protected:
  QString convertToUnicode(const char* in, int length, ConverterState*) const override {
    QString out;
    out.reserve(length);
    const auto* s = reinterpret_cast<const unsigned char*>(in);
    int i = 0;
    while (i < length) {
      const unsigned char c = s[i];
      int n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
      uint code = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
      bool valid = n > 0 && i + n <= length;
      for (int k = 1; valid && k < n; ++k) {
        valid = (s[i + k] & 0xC0) == 0x80;
        code = (code << 6) | (s[i + k] & 0x3F);
      }
      // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
      static const uint kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
      valid = valid && code >= kLeast[n] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
      if (!valid) {
        out += QChar(static_cast<ushort>(0xDC00 + c));
        ++i;
        continue;
      }
      if (code >= 0x10000) {
        out += QChar(QChar::highSurrogate(code));
        out += QChar(QChar::lowSurrogate(code));
      } else {
        out += QChar(static_cast<ushort>(code));
      }
      i += n;
    }
    return out;
  }

  QByteArray convertFromUnicode(const QChar* in, int length, ConverterState*) const override {
    QByteArray out;
    out.reserve(length * 3);
    for (int i = 0; i < length; ++i) {
      uint code = in[i].unicode();
      if (QChar::isHighSurrogate(code) && i + 1 < length && in[i + 1].isLowSurrogate()) {
        code = QChar::surrogateToUcs4(in[i], in[i + 1]);
        ++i;
      } else if (code >= 0xDC80 && code <= 0xDCFF) {
        out += static_cast<char>(code - 0xDC00);  // a byte that was kept
        continue;
      } else if (QChar::isSurrogate(code)) {
        code = 0xFFFD;
      }
      if (code < 0x80) {
        out += static_cast<char>(code);
      } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
      } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
      } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
      }
    }
    return out;
  }
};

// Once, before the first dialog lists a folder. Other locales' codecs are
// left alone: single-byte ones keep every byte already.
void KeepEveryFileName() {
  static const bool done = [] {
    if (QTextCodec::codecForLocale()->mibEnum() == 106) QTextCodec::setCodecForLocale(new FileNameCodec);
    return true;
  }();
  (void)done;
}

std::string SizeText(cv::Size s) { return std::to_string(s.width) + " x " + std::to_string(s.height); }

// The row of sizes under the file name and type, as "Size:" and its list;
// each item's data is its longest side, 0 for the photo's own.
QComboBox* AddSizeRow(QFileDialog& dialog, cv::Size photo) {
  auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
  if (!grid) return nullptr;
  auto* list = new QComboBox(&dialog);
  list->setObjectName(QStringLiteral("save size"));
  list->setToolTip(QStringLiteral("Smaller copies are averaged down from the photo's own pixels"));
  list->addItem(QString::fromStdString("Photo's own size (" + SizeText(photo) + ")"), 0);
  for (int side : kSaveLongSides)
    list->addItem(QString::fromStdString("Longest side " + std::to_string(side) + " (" +
                                         SizeText(fx::SizeForLongSide(photo, side)) + ")"),
                  side);
  auto* label = new QLabel(QStringLiteral("&Size:"), &dialog);
  label->setBuddy(list);
  const int row = grid->rowCount();
  grid->addWidget(label, row, 0);
  grid->addWidget(list, row, 1);
  return list;
}

}  // namespace

const std::vector<int> kSaveLongSides = {4096, 2048, 1920, 1280, 1080};

void CFileDialog::OfferSizes(int width, int height) {
  m_width = width;
  m_height = height;
}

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
  // Owned by the window that opens it, as the framework does for dialogs
  // without a parent, so that it opens above that window and blocks it.
  KeepEveryFileName();
  QWidget* owner = m_parent ? m_parent->m_hWnd : DialogOwner();
  QFileDialog dialog(owner);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !(m_flags & OFN_OVERWRITEPROMPT));
  dialog.setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(m_open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setWindowTitle(m_open ? "Open" : "Save As");
  std::string filters = ToNameFilters(m_filter);
  if (!filters.empty()) dialog.setNameFilter(QString::fromStdString(filters));
  if (!m_defaultExtension.empty()) dialog.setDefaultSuffix(QString::fromStdString(m_defaultExtension));
  if (!m_initialFolder.empty()) dialog.setDirectory(QFile::decodeName(m_initialFolder.c_str()));
  if (!m_fileName.empty()) dialog.selectFile(QFile::decodeName(m_fileName.c_str()));
  QComboBox* sizes = !m_open && m_width > 0 && m_height > 0 ? AddSizeRow(dialog, {m_width, m_height}) : nullptr;
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return IDCANCEL;
  m_path = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
  m_longSide = sizes ? sizes->currentData().toInt() : 0;
  return IDOK;
}
