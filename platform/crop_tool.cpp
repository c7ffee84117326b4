#include "platform/crop_tool.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

namespace {

constexpr int kGrip = 8;          // how near a handle or an edge the pointer takes it, in view pixels
constexpr int kHandle = 7;        // the drawn handles' side
constexpr int kMargin = 6;        // between the frame and its size, and the list and the view's corner
constexpr int kLargeStep = 10;    // Shift with the arrows
constexpr int kShade = 128;       // the darkening outside the frame, of 255

const char kHowTo[] =
    " Arrows move it, Ctrl+arrows move its right and bottom edges, Shift for larger steps; "
    "Enter crops the photo to it, Escape leaves.";

QString Text(const std::string& s) { return QString::fromStdString(s); }

class CropOverlay : public QWidget {
 public:
  CropOverlay(QWidget* view, cv::Size photo, const PhotoOnView& mapping, CropTool::Handlers handlers)
      : QWidget(view), m_frame(photo), m_mapping(mapping), m_handlers(std::move(handlers)) {
    setObjectName(QStringLiteral("crop frame"));
    setAccessibleName(QStringLiteral("Crop frame"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);  // the pointer's shape says what a drag would do
    setGeometry(view->rect());
    view->installEventFilter(this);

    // The list is read by its label, as the window's own lists are.
    auto* label = new QLabel(QStringLiteral("&Ratio:"), this);
    label->setAutoFillBackground(true);
    label->setMargin(2);
    m_ratios = new QComboBox(this);
    m_ratios->setObjectName(QStringLiteral("crop ratio"));
    m_ratios->setToolTip(QStringLiteral("The shape the crop keeps"));
    label->setBuddy(m_ratios);
    for (const CropRatio& r : CropRatios()) m_ratios->addItem(QString::fromUtf8(r.name));
    m_ratios->adjustSize();
    label->adjustSize();
    // Clear of the grips of a frame on the whole photo, as it starts.
    constexpr int kInset = 3 * kGrip;
    label->move(kInset, kInset + (m_ratios->height() - label->height()) / 2);
    m_ratios->move(kInset + label->width(), kInset);
    m_ratios->installEventFilter(this);
    connect(m_ratios, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
      m_frame.SetRatio(index);
      Changed();
    });

    m_size = new QLabel(this);
    m_size->setObjectName(QStringLiteral("crop size"));
    m_size->setAccessibleName(QStringLiteral("Crop size"));
    m_size->setAutoFillBackground(true);
    m_size->setBackgroundRole(QPalette::ToolTipBase);
    m_size->setForegroundRole(QPalette::ToolTipText);
    m_size->setMargin(2);
    m_size->setAttribute(Qt::WA_TransparentForMouseEvents);

    Changed();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
  }

  CropFrame& Frame() { return m_frame; }
  QComboBox* Ratios() const { return m_ratios; }
  QLabel* SizeLabel() const { return m_size; }

  void SetMapping(const PhotoOnView& mapping) {
    m_mapping = mapping;
    Changed();
  }
  void SetRatio(int index) {
    if (index == m_ratios->currentIndex()) m_frame.SetRatio(index);  // again: refit the frame
    m_ratios->setCurrentIndex(index);
    Changed();
  }
  // The frame was set from outside, free of any ratio.
  void FrameSet() {
    const QSignalBlocker quiet(m_ratios);
    m_ratios->setCurrentIndex(m_frame.RatioIndex());
    Changed();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parent() && event->type() == QEvent::Resize) {
      setGeometry(parentWidget()->rect());
      Changed();
    } else if (watched == m_ratios && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
      // Enter and Escape mean the same in the list as over the frame.
      auto* key = static_cast<QKeyEvent*>(event);
      if (!m_ratios->view()->isVisible() && IsDecision(key->key())) {
        if (event->type() == QEvent::ShortcutOverride) {
          event->accept();
        } else {
          Decide(key->key());
        }
        return true;
      }
    }
    return QWidget::eventFilter(watched, event);
  }

  bool event(QEvent* event) override {
    // The window's own shortcuts (Escape ends the program, Enter smooths)
    // must not take the keys that belong to the frame.
    if (event->type() == QEvent::ShortcutOverride) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (IsDecision(key->key()) || Direction(key->key()) != cv::Point()) {
        event->accept();
        return true;
      }
    }
    return QWidget::event(event);
  }

  void keyPressEvent(QKeyEvent* key) override {
    if (IsDecision(key->key())) {
      Decide(key->key());
      return;
    }
    const cv::Point direction = Direction(key->key());
    if (direction == cv::Point()) {
      QWidget::keyPressEvent(key);
      return;
    }
    // A step is a pixel of the view, however far into the photo that is.
    const int screenStep = (key->modifiers() & Qt::ShiftModifier) ? kLargeStep : 1;
    const int dx = direction.x * std::max(1, static_cast<int>(std::lround(screenStep / m_mapping.scaleX)));
    const int dy = direction.y * std::max(1, static_cast<int>(std::lround(screenStep / m_mapping.scaleY)));
    if (key->modifiers() & Qt::ControlModifier)
      m_frame.Resize(dx, dy);
    else
      m_frame.Move(dx, dy);
    Changed();
  }

  void mousePressEvent(QMouseEvent* mouse) override {
    if (mouse->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    const cv::Point2d at = PhotoPoint(mouse->pos());
    m_grip = GripAt(mouse->pos());
    m_dragFrom = at;
    m_dragRect = m_frame.Rect();
    m_dragging = true;
    if (m_grip == CropGrip::None) {
      m_frame.Draw(at, at);
      Changed();
    }
  }

  void mouseMoveEvent(QMouseEvent* mouse) override {
    if (!m_dragging) {
      setCursor(CursorFor(GripAt(mouse->pos())));
      return;
    }
    const cv::Point2d at = PhotoPoint(mouse->pos());
    switch (m_grip) {
      case CropGrip::None: m_frame.Draw(m_dragFrom, at); break;
      case CropGrip::Inside: {
        const cv::Rect start = m_dragRect;
        const cv::Point shift(static_cast<int>(std::lround(at.x - m_dragFrom.x)),
                              static_cast<int>(std::lround(at.y - m_dragFrom.y)));
        m_frame.Move(start.x + shift.x - m_frame.Rect().x, start.y + shift.y - m_frame.Rect().y);
        break;
      }
      default: m_frame.Drag(m_grip, at); break;
    }
    Changed();
  }

  void mouseReleaseEvent(QMouseEvent* mouse) override {
    if (mouse->button() == Qt::LeftButton) m_dragging = false;
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRectF frame = ViewRect();
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    outside.addRect(frame);
    painter.fillPath(outside, QColor(0, 0, 0, kShade));  // odd-even: the frame stays clear
    // A light line inside a dark one shows over any photo.
    painter.setPen(QPen(QColor(0, 0, 0), 3));
    painter.drawRect(frame);
    painter.setPen(QPen(QColor(255, 255, 255), 1));
    painter.drawRect(frame);
    painter.setPen(QPen(QColor(0, 0, 0), 1));
    for (const QPointF& p : HandleCentres(frame)) {
      const QRectF handle(p.x() - kHandle / 2.0, p.y() - kHandle / 2.0, kHandle, kHandle);
      painter.fillRect(handle, Qt::white);
      painter.drawRect(handle);
    }
  }

 private:
  static bool IsDecision(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape; }

  static cv::Point Direction(int key) {
    switch (key) {
      case Qt::Key_Left: return {-1, 0};
      case Qt::Key_Right: return {1, 0};
      case Qt::Key_Up: return {0, -1};
      case Qt::Key_Down: return {0, 1};
      default: return {};
    }
  }

  void Decide(int key) {
    // The handler may stop the tool, which takes this widget away later.
    const CropTool::Handlers handlers = m_handlers;
    if (key == Qt::Key_Escape) {
      if (handlers.leave) handlers.leave();
    } else if (handlers.apply) {
      handlers.apply(m_frame.Rect());
    }
  }

  cv::Point2d PhotoPoint(const QPoint& p) const { return m_mapping.ToPhoto({double(p.x()), double(p.y())}); }

  QRectF ViewRect() const {
    const cv::Rect r = m_frame.Rect();
    const cv::Point2d tl = m_mapping.ToView(r.tl()), br = m_mapping.ToView(r.br());
    return QRectF(QPointF(tl.x, tl.y), QPointF(br.x, br.y));
  }

  static std::vector<QPointF> HandleCentres(const QRectF& f) {
    const QPointF c = f.center();
    return {f.topLeft(), {c.x(), f.top()}, f.topRight(), {f.right(), c.y()},
            f.bottomRight(), {c.x(), f.bottom()}, f.bottomLeft(), {f.left(), c.y()}};
  }

  // On a frame smaller than two grips the nearer side wins, so that each
  // corner of even a tiny frame can still be taken.
  CropGrip GripAt(const QPoint& p) const {
    const QRectF f = ViewRect();
    const double dl = std::abs(p.x() - f.left()), dr = std::abs(p.x() - f.right());
    const double dt = std::abs(p.y() - f.top()), db = std::abs(p.y() - f.bottom());
    const int side = std::min(dl, dr) > kGrip ? 0 : dl < dr ? -1 : 1;  // left, neither, right
    const int end = std::min(dt, db) > kGrip ? 0 : dt < db ? -1 : 1;   // top, neither, bottom
    const bool acrossX = p.x() >= f.left() - kGrip && p.x() <= f.right() + kGrip;
    const bool acrossY = p.y() >= f.top() - kGrip && p.y() <= f.bottom() + kGrip;
    if (side != 0 && end != 0)
      return end < 0 ? (side < 0 ? CropGrip::TopLeft : CropGrip::TopRight)
                     : (side < 0 ? CropGrip::BottomLeft : CropGrip::BottomRight);
    if (side != 0 && acrossY) return side < 0 ? CropGrip::Left : CropGrip::Right;
    if (end != 0 && acrossX) return end < 0 ? CropGrip::Top : CropGrip::Bottom;
    return f.contains(p) ? CropGrip::Inside : CropGrip::None;
  }

  static Qt::CursorShape CursorFor(CropGrip grip) {
    switch (grip) {
      case CropGrip::TopLeft:
      case CropGrip::BottomRight: return Qt::SizeFDiagCursor;
      case CropGrip::TopRight:
      case CropGrip::BottomLeft: return Qt::SizeBDiagCursor;
      case CropGrip::Left:
      case CropGrip::Right: return Qt::SizeHorCursor;
      case CropGrip::Top:
      case CropGrip::Bottom: return Qt::SizeVerCursor;
      case CropGrip::Inside: return Qt::SizeAllCursor;
      case CropGrip::None: return Qt::CrossCursor;
    }
    return Qt::ArrowCursor;
  }

  // Everything shown follows the frame: the size beside it, what screen
  // readers hear, the drawing.
  void Changed() {
    const cv::Rect r = m_frame.Rect();
    m_size->setText(Text(m_frame.SizeText()));
    m_size->adjustSize();
    // Below the frame's bottom right corner, or inside it where the view ends.
    const QRectF f = ViewRect();
    int x = static_cast<int>(f.right()) - m_size->width();
    int y = static_cast<int>(f.bottom()) + kMargin;
    if (y + m_size->height() > height()) y = static_cast<int>(f.bottom()) - kMargin - m_size->height();
    x = std::clamp(x, 0, std::max(0, width() - m_size->width()));
    y = std::clamp(y, 0, std::max(0, height() - m_size->height()));
    m_size->move(x, y);
    m_size->show();
    setAccessibleDescription(Text("Crops to " + m_frame.SizeText() + " of the photo, from " + std::to_string(r.x) +
                                  ", " + std::to_string(r.y) + "." + kHowTo));
    update();
  }

  CropFrame m_frame;
  PhotoOnView m_mapping;
  CropTool::Handlers m_handlers;
  QComboBox* m_ratios = nullptr;
  QLabel* m_size = nullptr;
  CropGrip m_grip = CropGrip::None;
  bool m_dragging = false;
  cv::Point2d m_dragFrom;
  cv::Rect m_dragRect;
};

}  // namespace

struct CropTool::Impl {
  QPointer<CropOverlay> overlay;
  QPointer<QWidget> focusBefore;  // what had the keyboard before the frame took it
};

CropTool::CropTool() : m_impl(std::make_unique<Impl>()) {}

CropTool::~CropTool() { Stop(); }

void CropTool::Start(HWND view, cv::Size photo, const PhotoOnView& mapping, Handlers handlers) {
  Stop();
  if (!view) return;
  m_impl->focusBefore = QApplication::focusWidget();
  m_impl->overlay = new CropOverlay(view, photo, mapping, std::move(handlers));
}

void CropTool::Stop() {
  if (!m_impl->overlay) return;
  // The keyboard goes back where it was ("Crop", mostly), not to whatever
  // Qt would pick next.
  QWidget* focus = QApplication::focusWidget();
  const bool hadFocus = focus && (focus == m_impl->overlay || m_impl->overlay->isAncestorOf(focus));
  if (hadFocus && m_impl->focusBefore && m_impl->focusBefore->isVisible() && m_impl->focusBefore->isEnabled())
    m_impl->focusBefore->setFocus(Qt::OtherFocusReason);
  // Perhaps from inside the overlay's own key handler: it goes once that is over.
  m_impl->overlay->hide();
  m_impl->overlay->deleteLater();
  m_impl->overlay = nullptr;
}

bool CropTool::Active() const { return !m_impl->overlay.isNull(); }

void CropTool::SetMapping(const PhotoOnView& mapping) {
  if (m_impl->overlay) m_impl->overlay->SetMapping(mapping);
}

cv::Rect CropTool::Rect() const { return m_impl->overlay ? m_impl->overlay->Frame().Rect() : cv::Rect(); }

void CropTool::SetRect(const cv::Rect& photoRect) {
  if (!m_impl->overlay) return;
  m_impl->overlay->Frame().SetRect(photoRect);
  m_impl->overlay->FrameSet();
}

int CropTool::RatioIndex() const { return m_impl->overlay ? m_impl->overlay->Frame().RatioIndex() : 0; }

void CropTool::SetRatio(int index) {
  if (m_impl->overlay) m_impl->overlay->SetRatio(index);
}

std::string CropTool::SizeText() const {
  return m_impl->overlay ? m_impl->overlay->SizeLabel()->text().toStdString() : std::string();
}

HWND CropTool::Overlay() const { return m_impl->overlay.data(); }

HWND CropTool::RatioList() const { return m_impl->overlay ? m_impl->overlay->Ratios() : nullptr; }
