/*
 * Shows a short text over a widget and hides it again by timer, keeping no state of its own. The
 * badge is a child label of the area, found again by object name, so repeated calls reuse one
 * label. Qt deletes it and its timer with the area.
 */
#include "platform/zoom_badge.h"

#include <QLabel>
#include <QTimer>

namespace {

constexpr int kMargin = 6;

QLabel* LabelIn(QWidget* area) {
  // Direct children only, so a badge inside a nested widget is not taken for this area's.
  for (auto* label : area->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
    if (label->objectName() == QLatin1String("zoom badge")) return label;
  return nullptr;
}

QLabel* MakeLabel(QWidget* area) {
  auto* label = new QLabel(area);
  label->setObjectName(QStringLiteral("zoom badge"));
  // Dark on light, like a tooltip, readable over any photo.
  label->setAutoFillBackground(true);
  label->setBackgroundRole(QPalette::ToolTipBase);
  label->setForegroundRole(QPalette::ToolTipText);
  label->setFrameShape(QFrame::Box);
  label->setMargin(3);
  // The description carries the zoom to screen readers; the label itself
  // is only drawn.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->setAccessibleName(QString());
  auto* timer = new QTimer(label);
  timer->setObjectName(QStringLiteral("hide"));
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, label, &QWidget::hide);
  return label;
}

}  // namespace

void ZoomBadge::Show(CWnd& area, const std::string& text, const std::string& description) {
  Describe(area, description);
  if (!area.m_hWnd) return;
  QLabel* label = LabelIn(area.m_hWnd);
  if (!label) label = MakeLabel(area.m_hWnd);
  label->setText(QString::fromStdString(text));
  // Nothing here lays the label out, so it is resized to each new text.
  label->adjustSize();
  label->move(kMargin, kMargin);
  label->show();
  label->raise();
  // Starting a running timer restarts it: changes at 0 and 600 ms hide the badge at 1600 ms.
  label->findChild<QTimer*>(QStringLiteral("hide"))->start(kShownMs);
}

void ZoomBadge::Describe(CWnd& area, const std::string& description) {
  if (area.m_hWnd) area.m_hWnd->setAccessibleDescription(QString::fromStdString(description));
}

std::string ZoomBadge::Shown(const CWnd& area) {
  QLabel* label = area.m_hWnd ? LabelIn(area.m_hWnd) : nullptr;
  // isVisible is also false while a parent is hidden, which gives an empty string too.
  return label && label->isVisible() ? label->text().toStdString() : std::string();
}
