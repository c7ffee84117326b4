#pragma once
// The Qt window behind a CDialogEx: forwards size, timer, command and
// cancel events to the dialog object.
#include <QDialog>

class CDialogEx;

class DialogWindow : public QDialog {
 public:
  DialogWindow(CDialogEx* owner, QWidget* parent);
  void Detach() { m_owner = nullptr; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  CDialogEx* m_owner;
};
