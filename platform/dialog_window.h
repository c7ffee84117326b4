#pragma once
// The Qt window behind a CDialogEx: forwards size, timer, command and
// cancel events to the dialog object.
#include <QDialog>
#include <QSize>

class CDialogEx;

class DialogWindow : public QDialog {
 public:
  DialogWindow(CDialogEx* owner, QWidget* parent);
  void Detach() { m_owner = nullptr; }
  // The client size that shows every control of the template whole; a
  // resizable window is kept at least that large, as far as its screen
  // allows.
  void SetControlsExtent(QSize extent);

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
