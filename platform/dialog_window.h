#pragma once
// The Qt window behind a CDialogEx: forwards size, timer, command and
// cancel events to the dialog object.
#include <QDialog>
#include <QSize>

class CDialogEx;

class DialogWindow : public QDialog {
 public:
  // `flags` from the start: screen readers learn the window's role when it
  // is made (a dialog, or with Qt::Window the program's own frame).
  DialogWindow(CDialogEx* owner, QWidget* parent, Qt::WindowFlags flags);
  void Detach() { m_owner = nullptr; }
  // The client size that shows every control of the template whole; a
  // resizable window is kept at least that large, as far as its screen
  // allows.
  void SetControlsExtent(QSize extent);
  // That size, however large the screen (the minimum is bounded by it).
  QSize ControlsExtent() const { return m_controlsExtent; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void UpdateMinimumSize();

  CDialogEx* m_owner;
  QSize m_controlsExtent;
  QSize m_frame{0, 0};  // the window manager's frame around the client area, once known
};

// The window a dialog without a parent belongs to: the modal one on top,
// else the active one, else (another program has the focus) the
// program's own window; null when there is none.
QWidget* DialogOwner();
