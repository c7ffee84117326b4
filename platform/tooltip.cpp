/*
 * Create builds a popup label with a single-shot timer, AddTool registers texts by widget handle,
 * and RelayEvent turns each relayed mouse move into a pending tool and a running delay. When the
 * delay ends, the timer's handler colours, fills and places the label. Create empties the tool
 * table, so tools are added after it, and moves are ignored until Activate turns the control on,
 * since it starts inactive.
 */
#include "platform/tooltip.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWindow>
#include <QWidget>

// The small window that shows a tip, and the delay before it appears.
class ToolTipPopup {
 public:
  ToolTipPopup() {
    label.setWindowFlags(Qt::ToolTip);
    label.setMargin(2);
    timer.setSingleShot(true);
  }
  QLabel label;
  QTimer timer;
  HWND pendingTool = nullptr;
  HWND shownTool = nullptr;
  QPoint pendingPos;
};

// Defined here, where ToolTipPopup is a complete type, as the unique_ptr member needs to destroy
// it.
CToolTipCtrl::CToolTipCtrl() = default;
CToolTipCtrl::~CToolTipCtrl() = default;

BOOL CToolTipCtrl::Create(CWnd*, DWORD) {
  m_popup = std::make_unique<ToolTipPopup>();
  m_tools.clear();
  // Another window taking the focus (a dialog opening) takes the tip away.
  QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &m_popup->label, [this] {
    m_popup->timer.stop();
    m_popup->label.hide();
    // With no shown tool recorded, the next move over the same tool starts a new delay.
    m_popup->shownTool = nullptr;
  });
  QObject::connect(&m_popup->timer, &QTimer::timeout, &m_popup->label, [this] {
    ToolTipPopup& p = *m_popup;
    if (!m_active || !p.pendingTool) return;
    // Each channel is padded to two hex digits, so 0 becomes "00" and the colour stays six digits
    // long; the default background (255, 255, 225) gives #ffffe1.
    QString color = QString("color: #%1%2%3; background-color: #%4%5%6; border: 1px solid gray;")
                        .arg(GetRValue(m_text), 2, 16, QChar('0'))
                        .arg(GetGValue(m_text), 2, 16, QChar('0'))
                        .arg(GetBValue(m_text), 2, 16, QChar('0'))
                        .arg(GetRValue(m_back), 2, 16, QChar('0'))
                        .arg(GetGValue(m_back), 2, 16, QChar('0'))
                        .arg(GetBValue(m_back), 2, 16, QChar('0'));
    p.label.setStyleSheet(color);
    p.label.setText(QString::fromStdString(m_tools[p.pendingTool]));
    p.label.adjustSize();
    // Keeps the tip clear of the pointer, 20 pixels below the last relayed position.
    p.label.move(p.pendingPos + QPoint(2, 20));
    p.label.show();
    p.label.raise();
    p.shownTool = p.pendingTool;
  });
  return TRUE;
}

BOOL CToolTipCtrl::AddTool(CWnd* tool, const std::string& text, const CRect*, UINT_PTR) {
  if (!tool || !tool->m_hWnd) return FALSE;
  // Adding a tool again replaces its text.
  m_tools[tool->m_hWnd] = text;
  // A screen reader reads the tip as what the control is for.
  tool->m_hWnd->setAccessibleDescription(QString::fromStdString(text));
  return TRUE;
}

void CToolTipCtrl::SetDelayTime(UINT milliseconds) { m_delay = milliseconds; }
void CToolTipCtrl::SetTipTextColor(COLORREF color) { m_text = color; }
void CToolTipCtrl::SetTipBkColor(COLORREF color) { m_back = color; }

void CToolTipCtrl::Activate(BOOL activate) {
  m_active = activate;
  if (!activate && m_popup) {
    m_popup->timer.stop();
    m_popup->label.hide();
  }
}

HWND CToolTipCtrl::ToolAt(HWND widget) const {
  // A child widget inside a tool counts as that tool. The climb ends at the first window, after
  // checking it, so a dialog never matches a tool of its parent window.
  for (HWND w = widget; w; w = w->parentWidget()) {
    if (m_tools.count(w)) return w;
    if (w->isWindow()) break;
  }
  return nullptr;
}

// A move over a tool starts its delay; a move elsewhere hides the tip.
void CToolTipCtrl::RelayEvent(const MSG* msg) {
  if (!m_popup || !m_active || msg->message != WM_MOUSEMOVE) return;
  ToolTipPopup& p = *m_popup;
  HWND tool = ToolAt(msg->hwnd);
  // Moves within the tool whose tip was shown leave it in place.
  if (tool && tool == p.shownTool) return;
  p.label.hide();
  p.shownTool = nullptr;
  p.pendingTool = tool;
  p.pendingPos = QPoint(int(msg->pt.x), int(msg->pt.y));
  if (tool) {
    // Starting a running timer begins the delay again, so the tip waits until the mouse has rested
    // for the whole of m_delay.
    p.timer.start(int(m_delay));
  } else {
    p.timer.stop();
  }
}

std::string CToolTipCtrl::ShownText() const {
  if (!m_popup || !m_popup->label.isVisible()) return {};
  return m_popup->label.text().toStdString();
}

std::string CToolTipCtrl::ToolText(HWND tool) const {
  auto it = m_tools.find(tool);
  return it == m_tools.end() ? std::string() : it->second;
}
