/*
 * Carries out window and control calls on the Qt widget held in m_hWnd. The handle may be null:
 * setters then do nothing and getters return an empty or default value. Controls share that one
 * handle, so a method that needs a certain kind of widget finds it with qobject_cast, which also
 * yields null for a null handle or another kind. Strings are UTF-8 outside and QString inside.
 */
#include "platform/wnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QCheckBox>
#include <QSlider>
#include <QWidget>

namespace {
QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }
}  // namespace

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  if (!m_hWnd) return;
  // A size computed from a window that is too small may be negative; it becomes 0 here.
  m_hWnd->setGeometry(x, y, std::max(0, width), std::max(0, height));
  if (repaint) m_hWnd->update();
}

void CWnd::GetWindowRect(CRect* rect) const {
  if (!m_hWnd) {
    *rect = CRect();
    return;
  }
  // Asked of the window system each time: a top-level window's cached
  // geometry can still hold its place from before the window manager moved it.
  QPoint topLeft = m_hWnd->mapToGlobal(QPoint(0, 0));
  *rect = CRect(topLeft.x(), topLeft.y(), topLeft.x() + m_hWnd->width(),
                topLeft.y() + m_hWnd->height());
}

void CWnd::GetClientRect(CRect* rect) const {
  *rect = m_hWnd ? CRect(0, 0, m_hWnd->width(), m_hWnd->height()) : CRect();
}

void CWnd::ScreenToClient(CRect* rect) const {
  if (!m_hWnd) return;
  QPoint origin = m_hWnd->mapToGlobal(QPoint(0, 0));
  // All four edges shift by the same origin, so the size stays: with the client area at (300,
  // 200), a left of 310 becomes 10 and a top of 220 becomes 20.
  rect->left -= origin.x();
  rect->right -= origin.x();
  rect->top -= origin.y();
  rect->bottom -= origin.y();
}

void CWnd::SetWindowText(const std::string& text) {
  if (!m_hWnd) return;
  QString t = FromUtf8(text);
  // What counts as the text depends on the widget; one that is no button, label or combo box gets
  // it as its window title. GetWindowText tests the kinds in the same order, so both reach the
  // same property.
  if (auto* button = qobject_cast<QAbstractButton*>(m_hWnd)) {
    button->setText(t);
  } else if (auto* label = qobject_cast<QLabel*>(m_hWnd)) {
    label->setText(t);
  } else if (auto* combo = qobject_cast<QComboBox*>(m_hWnd)) {
    combo->setEditText(t);
  } else {
    m_hWnd->setWindowTitle(t);
  }
}

std::string CWnd::GetWindowText() const {
  if (!m_hWnd) return {};
  QString t;
  if (auto* button = qobject_cast<QAbstractButton*>(m_hWnd)) {
    t = button->text();
  } else if (auto* label = qobject_cast<QLabel*>(m_hWnd)) {
    t = label->text();
  } else if (auto* combo = qobject_cast<QComboBox*>(m_hWnd)) {
    t = combo->currentText();
  } else {
    t = m_hWnd->windowTitle();
  }
  return t.toStdString();
}

BOOL CWnd::ShowWindow(int command) {
  if (!m_hWnd) return FALSE;
  // Read before the switch changes it, since the caller gets the earlier visibility, not whether
  // the command worked.
  BOOL wasVisible = m_hWnd->isVisible();
  switch (command) {
    case SW_HIDE: m_hWnd->hide(); break;
    case SW_SHOWMAXIMIZED: m_hWnd->showMaximized(); break;
    case SW_SHOWNORMAL: m_hWnd->showNormal(); break;
    default: m_hWnd->show(); break;
  }
  return wasVisible;
}

int CWnd::MessageBox(const std::string& text, const char* caption, UINT) {
  // The box belongs to the top-level window around this widget, or to none without a handle.
  // exec() runs a nested event loop, so other handlers can run before this returns.
  QMessageBox box(m_hWnd ? m_hWnd->window() : nullptr);
  box.setWindowTitle(caption ? QString::fromUtf8(caption) : FromUtf8(AfxGetAppName()));
  box.setText(FromUtf8(text));
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
  return IDOK;
}

int CWnd::AskToSaveChanges(const std::string& question) {
  QMessageBox box(m_hWnd ? m_hWnd->window() : nullptr);
  box.setWindowTitle(FromUtf8(AfxGetAppName()));
  box.setIcon(QMessageBox::Warning);
  box.setText(FromUtf8(question));
  box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  box.setDefaultButton(QMessageBox::Save);
  // Escape or closing the box counts as Cancel, so changes are given up only when Discard itself
  // is chosen.
  box.setEscapeButton(QMessageBox::Cancel);
  switch (box.exec()) {
    case QMessageBox::Save: return IDYES;
    case QMessageBox::Discard: return IDNO;
    default: return IDCANCEL;
  }
}

int CComboBox::AddString(const std::string& text) {
  auto* combo = qobject_cast<QComboBox*>(m_hWnd);
  if (!combo) return -1;
  combo->addItem(FromUtf8(text));
  return combo->count() - 1;
}

int CComboBox::SetCurSel(int index) {
  auto* combo = qobject_cast<QComboBox*>(m_hWnd);
  if (!combo) return -1;
  combo->setCurrentIndex(index);
  // Read back from the widget, so the caller learns what is really selected, -1 for nothing.
  return combo->currentIndex();
}

int CComboBox::GetCurSel() const {
  auto* combo = qobject_cast<QComboBox*>(m_hWnd);
  return combo ? combo->currentIndex() : -1;
}

void CComboBox::ResetContent() {
  if (auto* combo = qobject_cast<QComboBox*>(m_hWnd)) combo->clear();
}

int CButton::GetCheck() const {
  auto* box = qobject_cast<QCheckBox*>(m_hWnd);
  // Only a QCheckBox can report checked; any other widget, or none, reads as unchecked.
  return box && box->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int state) {
  if (auto* box = qobject_cast<QCheckBox*>(m_hWnd)) box->setChecked(state == BST_CHECKED);
}

void CSliderCtrl::SetRange(int minimum, int maximum, BOOL redraw) {
  auto* slider = qobject_cast<QSlider*>(m_hWnd);
  if (!slider) return;
  slider->setRange(minimum, maximum);
  if (redraw) slider->update();
}

void CSliderCtrl::SetTicFreq(int frequency) {
  if (auto* slider = qobject_cast<QSlider*>(m_hWnd)) slider->setTickInterval(frequency);
}

int CSliderCtrl::GetPos() const {
  auto* slider = qobject_cast<QSlider*>(m_hWnd);
  return slider ? slider->value() : 0;
}

std::string AfxGetAppName() {
  QString path = QCoreApplication::applicationFilePath();
  // Drops the folder and only the last suffix: "/opt/a.b.c" gives "a.b".
  return path.isEmpty() ? std::string() : QFileInfo(path).completeBaseName().toStdString();
}

