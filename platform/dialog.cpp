#include "platform/dialog.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSlider>
#include <QTimerEvent>
#include <QWindow>

#include <cctype>
#include <iostream>

#include "platform/cursor.h"
#include "platform/dialog_window.h"
#include "platform/handler_failure.h"

namespace {

// A static control drawn as a one-pixel black frame; whatever is embedded
// in it covers the whole control.
class PictureFrame : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

QWidget* CreateControl(const ControlTemplate& item, QWidget* parent) {
  switch (item.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
      auto* button = new QPushButton(QString::fromStdString(item.text), parent);
      button->setDefault(item.kind == ControlKind::DefPushButton);
      return button;
    }
    case ControlKind::Label: {
      auto* label = new QLabel(QString::fromStdString(item.text), parent);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
    case ControlKind::PictureFrame:
      return new PictureFrame(parent);
    case ControlKind::ComboBox: {
      auto* combo = new QComboBox(parent);
      combo->setEditable(true);
      combo->setInsertPolicy(QComboBox::NoInsert);  // typing adds no items
      return combo;
    }
    case ControlKind::CheckBox:
      return new QCheckBox(QString::fromStdString(item.text), parent);
    case ControlKind::Trackbar: {
      auto* slider = new QSlider(Qt::Horizontal, parent);
      slider->setTickPosition(QSlider::NoTicks);
      slider->setRange(0, 100);  // the trackbar's own default range
      return slider;
    }
  }
  return nullptr;
}

// A label's text as a name: "Filter:" names the list "Filter".
QString SpokenName(const QString& labelText) {
  QString name = labelText;
  name.remove(QLatin1Char('&'));
  name = name.trimmed();
  while (name.endsWith(QLatin1Char(':'))) name.chop(1);
  return name.trimmed();
}

// What a screen reader says for each control: a list or slider is named by
// the label that stands just before it in the template, which becomes its
// buddy (the desktop's accessibility bus reports it as the control's label;
// on Linux Qt names an editable list by its text, whatever name it is
// given); other controls by their own text, or by the name and description
// the template gives them. Tooltips add their text as the description.
void NameControls(const std::vector<ControlTemplate>& items, const std::vector<QWidget*>& controls) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    QWidget* control = controls[i];
    const ControlTemplate& item = items[i];
    QString name = QString::fromStdString(item.name);
    const bool labelled = item.kind == ControlKind::ComboBox || item.kind == ControlKind::Trackbar;
    if (labelled && i > 0 && items[i - 1].kind == ControlKind::Label) {
      auto* label = static_cast<QLabel*>(controls[i - 1]);
      label->setBuddy(control);
      if (name.isEmpty()) name = SpokenName(label->text());
    }
    if (!name.isEmpty()) {
      control->setAccessibleName(name);
      // An editable list's text field is what has the keyboard.
      if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit())
        combo->lineEdit()->setAccessibleName(name);
    }
    if (!item.description.empty()) control->setAccessibleDescription(QString::fromStdString(item.description));
  }
}

// Qt has a dialog heard as a dialog whatever its flags; one that is an
// ordinary top-level window is heard as a frame, as a screen reader
// announces a program's window.
QAccessibleInterface* AppWindowAccessible(const QString& className, QObject* object) {
  auto* window = qobject_cast<QWidget*>(object);
  if (className != QLatin1String("QDialog") || !window || window->windowType() != Qt::Window) return nullptr;
  return new QAccessibleWidget(window, QAccessible::Window);
}

}  // namespace

DialogWindow::DialogWindow(CDialogEx* owner, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), m_owner(owner) {
  // Factories installed are asked before Qt's own.
  static const bool heardAsFrame = (QAccessible::installFactory(AppWindowAccessible), true);
  (void)heardAsFrame;
}

QWidget* DialogOwner() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible() && window->windowType() == Qt::Window && dynamic_cast<DialogWindow*>(window))
      return window;
  return nullptr;
}

void DialogWindow::SetControlsExtent(QSize extent) {
  m_controlsExtent = extent;
  UpdateMinimumSize();
}

// Never larger than the screen's free area less the window's frame: a
// window that does not fit on the screen hides more than a cut control.
// The frame is known only while the window manager frames the shown window:
// asking the X server before, after or while it reframes fails with
// BadWindow on standard error. So this waits for the window to be exposed,
// asks once the frame is there and keeps the answer; moves and resizes
// (another screen) only bound the minimum anew.
void DialogWindow::UpdateMinimumSize() {
  if (m_controlsExtent.isEmpty() || !isVisible() || !windowHandle()->isExposed()) return;
  if (m_frame.isNull()) m_frame = frameGeometry().size() - size();
  QSize minimum = m_controlsExtent;
  if (const QScreen* place = screen()) minimum = minimum.boundedTo(place->availableGeometry().size() - m_frame);
  if (minimumSize() != minimum) setMinimumSize(minimum);
}

void DialogWindow::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  UpdateMinimumSize();
}

void DialogWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  UpdateMinimumSize();
  if (!m_owner) return;
  m_owner->ApplyDynamicLayout();
  UINT type = isMinimized() ? SIZE_MINIMIZED : isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
  const QSize size = event->size();
  m_owner->CallHandler("fit the picture to the window",
                       [&] { m_owner->OnSize(type, size.width(), size.height()); });
}

void DialogWindow::timerEvent(QTimerEvent* event) {
  if (!m_owner) return;
  for (const auto& [id, qtId] : m_owner->m_timers) {
    if (qtId == event->timerId()) {
      const UINT_PTR timer = id;
      CDialogEx* owner = m_owner;
      // A tick that failed would fail again twenty times a second.
      if (!owner->CallHandler("show the next picture", [&] { owner->OnTimer(timer); }))
        owner->KillTimer(timer);
      return;
    }
  }
}

// Mouse moves anywhere in the dialog are offered to PreTranslateMessage
// before the control under the pointer sees them.
bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
  // Shown and framed by the window manager: the minimum can be set now.
  if (event->type() == QEvent::Expose && watched == windowHandle()) UpdateMinimumSize();
  // Accelerators come before the focused control, whose own keys (the text
  // undo of an editable list) would otherwise take them.
  if (m_owner && event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (m_owner->RouteAccelerator(key->key(), static_cast<int>(key->modifiers()))) return true;
  }
  if (m_owner && event->type() == QEvent::MouseMove && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Only the window under the pointer gets the move, not the parents that
    // Qt offers it to afterwards.
    if (widget->window() == this && !widget->childAt(mouse->pos())) {
      MSG msg;
      msg.hwnd = widget;
      msg.message = WM_MOUSEMOVE;
      msg.pt = {mouse->globalPos().x(), mouse->globalPos().y()};
      bool handled = false;
      CDialogEx* owner = m_owner;
      owner->CallHandler(nullptr, [&] { handled = owner->PreTranslateMessage(&msg); });
      if (handled) return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

namespace {

// The local files a drag carries, as the file system's bytes.
std::vector<std::string> DroppedFiles(const QMimeData* data) {
  std::vector<std::string> paths;
  if (!data || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  return paths;
}

}  // namespace

void DialogWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (m_owner && m_owner->m_acceptFiles && !DroppedFiles(event->mimeData()).empty()) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void DialogWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (m_owner && m_owner->m_acceptFiles && !DroppedFiles(event->mimeData()).empty()) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void DialogWindow::dropEvent(QDropEvent* event) {
  const std::vector<std::string> paths = DroppedFiles(event->mimeData());
  if (!m_owner || !m_owner->m_acceptFiles || paths.empty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  CDialogEx* owner = m_owner;
  owner->CallHandler("open the dropped file", [&] { owner->OnDropFiles(paths); });
}

// Escape and the close box: the command of the cancel button.
void DialogWindow::reject() {
  if (m_owner) {
    m_owner->RouteCommand(IDCANCEL, BN_CLICKED);
  } else {
    QDialog::reject();
  }
}

CDialogEx::CDialogEx(const DialogTemplate& dialogTemplate, CWnd* parent)
    : m_template(dialogTemplate), m_pParentWnd(parent) {}

CDialogEx::~CDialogEx() { DestroyWindow(); }

int CDialogEx::DoModal() {
  // The program's window stands on its own; a dialog without a parent is
  // owned by the window that opens it, as the framework does, so that it
  // opens above that window and blocks it.
  QWidget* parent = nullptr;
  if (!m_template.appWindow) parent = m_pParentWnd ? m_pParentWnd->m_hWnd : DialogOwner();
  Qt::WindowFlags flags = (m_template.appWindow ? Qt::Window : Qt::Dialog) | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (m_template.minMaxBoxes) flags |= Qt::WindowMinMaxButtonsHint;
  m_window = new DialogWindow(this, parent, flags);
  m_hWnd = m_window;
  m_window->setWindowModality(m_template.appWindow ? Qt::NonModal : Qt::ApplicationModal);
  m_window->setWindowTitle(QString::fromStdString(m_template.caption));
  m_window->setSizeGripEnabled(false);
  QFont font = m_window->font();
  font.setPointSize(m_template.fontPointSize);
  m_window->setFont(font);

  CreateControls();
  qApp->installEventFilter(m_window);

  m_ended = false;
  OnInitDialog();
  int result = m_endResult;
  if (!m_ended) {
    if (!m_window->isVisible()) m_window->show();
    m_inLoop = true;
    result = m_template.appWindow ? RunUntilEnded() : m_window->exec();
    m_inLoop = false;
  }
  DestroyWindow();
  return result;
}

// QDialog::exec would make the window modal: the same loop without that.
int CDialogEx::RunUntilEnded() {
  QEventLoop loop;
  QObject::connect(m_window, &QDialog::finished, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::DialogExec);
  return m_window->result();
}

void CDialogEx::CreateControls() {
  DialogBaseUnits units = DialogFontBaseUnits(m_template.fontPointSize);
  int width = units.ToPixelsX(m_template.cx);
  int height = units.ToPixelsY(m_template.cy);
  bool resizable = m_template.sizingFrame || !m_template.dynamicLayout.empty();
  if (resizable) {
    m_window->resize(width, height);
  } else {
    m_window->setFixedSize(width, height);
  }

  QRect controls, besidePictures;
  std::vector<QWidget*> created;
  for (const ControlTemplate& item : m_template.controls) {
    QWidget* control = CreateControl(item, m_window);
    created.push_back(control);
    control->setMouseTracking(true);  // moves reach the tooltips like on any window
    int h = units.ToPixelsY(item.cy);
    // A combo box's height in the template is that of its dropped list.
    if (item.kind == ControlKind::ComboBox) h = control->sizeHint().height();
    control->setGeometry(units.ToPixelsX(item.x), units.ToPixelsY(item.y),
                         units.ToPixelsX(item.cx), h);
    controls |= control->geometry();
    if (item.kind != ControlKind::PictureFrame) besidePictures |= control->geometry();
    if (item.id != -1) {
      m_items[item.id].m_hWnd = control;
      m_initialItemRects[item.id] = CRect(control->x(), control->y(),
                                          control->x() + control->width(),
                                          control->y() + control->height());
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      int id = item.id;
      QObject::connect(button, &QAbstractButton::clicked, m_window,
                       [this, id] { RouteCommand(id, BN_CLICKED); });
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
      int id = item.id;
      QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), m_window,
                       [this, id](int) { RouteCommand(id, CBN_SELCHANGE); });
    }
  }
  NameControls(m_template.controls, created);

  // Tab goes through the controls as they stand, not as the template lists
  // them; the first control in the template's order that takes the
  // keyboard has it at the start, so Enter presses the button it always
  // pressed.
  QWidget* previous = nullptr;
  for (std::size_t index : ReadingOrder(m_template.controls)) {
    if (previous) QWidget::setTabOrder(previous, created[index]);
    previous = created[index];
  }
  for (QWidget* control : created) {
    if (control->focusPolicy() & Qt::TabFocus) {
      control->setFocus(Qt::OtherFocusReason);
      break;
    }
  }
  m_initialClient = CRect(0, 0, width, height);
  m_controlsRect = CRect(besidePictures.left(), besidePictures.top(),
                         besidePictures.left() + besidePictures.width(),
                         besidePictures.top() + besidePictures.height());
  m_window->setMouseTracking(true);
  // Every control whole, with the template's left and top margins repeated
  // on the right and at the bottom, so the last button does not touch the
  // edge.
  if (resizable && !controls.isEmpty()) {
    m_window->SetControlsExtent(QSize(controls.x() + controls.width() + controls.x(),
                                      controls.y() + controls.height() + controls.y()));
  }
}

void CDialogEx::DestroyWindow() {
  if (!m_window) return;
  OnDestroy();
  for (auto& [id, timer] : m_timers) m_window->killTimer(timer);
  m_timers.clear();
  m_timerPeriods.clear();
  qApp->removeEventFilter(m_window);
  m_window->Detach();
  delete m_window;
  m_window = nullptr;
  m_hWnd = nullptr;
  for (CWnd* control : m_bound) control->m_hWnd = nullptr;
  m_bound.clear();
  m_items.clear();
  m_initialItemRects.clear();
}

void CDialogEx::RouteCommand(int id, UINT notification) {
  if (OnCommand(id, notification)) return;
  if (notification != BN_CLICKED) return;
  if (id == IDOK) CallHandler(nullptr, [this] { OnOK(); });
  if (id == IDCANCEL) CallHandler("close the window", [this] { OnCancel(); });
}

bool CDialogEx::RouteAccelerator(int key, int modifiers) {
  if (key == 0 || key == Qt::Key_unknown || key == Qt::Key_Control || key == Qt::Key_Shift ||
      key == Qt::Key_Alt || key == Qt::Key_Meta)
    return false;
  const int held = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  // A sign typed with Shift ("+" on most layouts) is the key its name says:
  // Ctrl+Shift+= is Ctrl++. A letter keeps its Shift (Ctrl+Shift+Z is not Ctrl+Z).
  const bool shiftMadeTheSign = (held & Qt::ShiftModifier) && key < 0x80 && !std::isalpha(key) && !std::isdigit(key);
  for (const int combination : {key | held, shiftMadeTheSign ? key | (held & ~static_cast<int>(Qt::ShiftModifier)) : 0}) {
    if (combination == 0) continue;
    const QKeySequence pressed(combination);
    for (const Accelerator& a : m_accelerators) {
      if (QKeySequence(QString::fromLatin1(a.keys)) == pressed) {
        RouteCommand(a.id, BN_CLICKED);
        return true;
      }
    }
  }
  return false;
}

bool CDialogEx::CallHandler(const char* action, const std::function<void()>& handler) {
  // Set aside before the handler runs: a failure must leave nothing of it.
  std::function<void()> rollback;
  try {
    rollback = PrepareRollback();
    handler();
    return true;
  } catch (...) {
    const std::string text = HandlerFailureText(action, std::current_exception());
    try {
      if (rollback) rollback();
    } catch (...) {
      // Putting back shares pixels and allocates nothing; should it fail
      // all the same, the message below still goes out.
    }
    // A handler that showed the wait cursor did not live to put it away.
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    // Ticks and mouse moves go on while a message box is open; one box at
    // a time, the rest to the terminal.
    static bool s_reporting = false;
    std::cerr << (m_template.caption.empty() ? "orlena" : m_template.caption) << ": " << text << "\n";
    if (!s_reporting && m_window) {
      s_reporting = true;
      MessageBox(text);
      s_reporting = false;
    }
    return false;
  }
}

std::function<void()> CDialogEx::PrepareRollback() { return {}; }

void CDialogEx::OnDropFiles(const std::vector<std::string>&) {}

void CDialogEx::DragAcceptFiles(BOOL accept) {
  m_acceptFiles = accept;
  if (m_window) m_window->setAcceptDrops(accept);
}

void CDialogEx::ApplyDynamicLayout() {
  if (m_template.dynamicLayout.empty() || !m_window) return;
  int dx = m_window->width() - m_initialClient.Width();
  int dy = m_window->height() - m_initialClient.Height();
  for (const DynamicLayoutRule& rule : m_template.dynamicLayout) {
    auto it = m_initialItemRects.find(rule.id);
    if (it == m_initialItemRects.end()) continue;
    const CRect& r = it->second;
    m_items[rule.id].MoveWindow(r.left + dx * rule.moveX / 100, r.top + dy * rule.moveY / 100,
                                r.Width() + dx * rule.sizeX / 100,
                                r.Height() + dy * rule.sizeY / 100, TRUE);
  }
}

void CDialogEx::EndDialog(int result) {
  // Ending before the loop runs (during initialisation) skips it.
  m_ended = true;
  m_endResult = result;
  if (m_window) m_window->done(result);
}

CWnd* CDialogEx::GetDlgItem(int id) {
  auto it = m_items.find(id);
  return it == m_items.end() ? nullptr : &it->second;
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
  CWnd* item = pDX->m_pDlgWnd->GetDlgItem(id);
  control.m_hWnd = item ? item->m_hWnd : nullptr;
  pDX->m_pDlgWnd->m_bound.push_back(&control);
}

void CDialogEx::SetBackgroundColor(COLORREF color, BOOL repaint) {
  m_background = color;
  if (!m_window) return;
  QPalette palette = m_window->palette();
  palette.setColor(QPalette::Window, QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
  m_window->setPalette(palette);
  m_window->setAutoFillBackground(true);
  if (repaint) m_window->update();
}

void CDialogEx::SetIcon(const std::string& iconPath, BOOL) {
  if (m_window && !iconPath.empty()) m_window->setWindowIcon(QIcon(QString::fromStdString(iconPath)));
}

UINT_PTR CDialogEx::SetTimer(UINT_PTR id, UINT milliseconds) {
  if (!m_window) return 0;
  KillTimer(id);
  m_timers[id] = m_window->startTimer(static_cast<int>(milliseconds), Qt::PreciseTimer);
  m_timerPeriods[id] = milliseconds;
  return id;
}

BOOL CDialogEx::KillTimer(UINT_PTR id) {
  auto it = m_timers.find(id);
  if (it == m_timers.end()) return FALSE;
  if (m_window) m_window->killTimer(it->second);
  m_timers.erase(it);
  m_timerPeriods.erase(id);
  return TRUE;
}

UINT CDialogEx::TimerPeriod(UINT_PTR id) const {
  auto it = m_timerPeriods.find(id);
  return it == m_timerPeriods.end() ? 0 : it->second;
}

BOOL CDialogEx::OnInitDialog() {
  CDataExchange dx(this);
  DoDataExchange(&dx);
  return TRUE;
}

void CDialogEx::DoDataExchange(CDataExchange*) {}
BOOL CDialogEx::PreTranslateMessage(MSG*) { return FALSE; }
void CDialogEx::OnSize(UINT, int, int) {}
void CDialogEx::OnTimer(UINT_PTR) {}
bool CDialogEx::OnCommand(int, UINT) { return false; }
void CDialogEx::OnOK() { EndDialog(IDOK); }
void CDialogEx::OnCancel() { EndDialog(IDCANCEL); }
void CDialogEx::OnDestroy() {}
