#include "app/orlena_dlg.h"

#include <cstdlib>
#include <opencv2/imgproc.hpp>

#include "app/main_dialog_template.h"
#include "app/main_window_actions.h"
#include "app/photo_mapping.h"
#include "app/resource.h"
#include "effect_table/face_landmarks_effect.h"
#include "effect_table/face_swap_effect.h"
#include "effects/oil_paint.h"
#include "platform/window_look.h"

namespace {

// What a first start says, where the photo will be.
constexpr const char* kFirstStartHint = "Open a photo (Ctrl+O), drop one here, or take one with Camera";

}  // namespace

COrlenaDlg::COrlenaDlg(CWnd* pParent)
    : CDialogEx(MainDialogTemplate(), pParent), m_cameraDlg(nullptr), m_view("myshowWnd") {
  m_hIcon = ":/orlena.png";
  SetAccelerators(AcceleratorsOf(MainWindowActions()));
  fx::UseFaceSwap(&fx::SwapFaceEffect);
  fx::UseLandmarkFinder(&fx::LandmarksOrRefusal);
  m_runEffect = [](const fx::Effect& effect, const cv::Mat& input, const fx::EffectArgs& args) {
    return effect.run(input, args);
  };
}

COrlenaDlg::~COrlenaDlg() = default;

void COrlenaDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PICTURE, m_picture);
  DDX_Control(pDX, IDC_FILTER, m_comboFilter);
  DDX_Control(pDX, IDC_BRUSH_SIZE, m_sliderBrush);
}

bool COrlenaDlg::OnCommand(int id, UINT notification) {
  return DispatchAction(this, MainWindowActions(), id, notification);
}

BOOL COrlenaDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  m_picture.GetWindowRect(&m_rcPicture);
  ScreenToClient(&m_rcPicture);

  m_view.Create(m_rcPicture.Width(), m_rcPicture.Height());
  m_view.Embed(m_picture);
  m_view.SetNavigation(*this, "move about the photo",
                       {[this](int dx, int dy) { PanBy(dx, dy); },
                        [this](int steps, int x, int y) {
                          Zoom zoom = m_zoom;
                          for (int i = 0; i < std::abs(steps); ++i) zoom = steps > 0 ? zoom.In(FitScale()) : zoom.Out(FitScale());
                          SetZoom(zoom, {x, y});
                        }});
  if (!m_state.HasPhoto()) m_view.ShowHint(kFirstStartHint);

  m_comboFilter.AddString(fx::kNoFilterItem);
  for (const fx::Effect* filter : fx::FilterListEffects()) m_comboFilter.AddString(filter->listItem);
  m_comboFilter.SetCurSel(0);

  ShowWindow(SW_SHOWMAXIMIZED);
  SetBackgroundColor(kWindowBackground, TRUE);

  m_toolTip.Create(this, 0);
  for (const DialogAction<COrlenaDlg>& action : MainWindowActions())
    if (action.tooltip) m_toolTip.AddTool(GetDlgItem(action.id), action.tooltip, nullptr, 0);
  m_toolTip.SetDelayTime(200);
  m_toolTip.SetTipTextColor(RGB(0, 0, 255));
  m_toolTip.SetTipBkColor(RGB(255, 255, 255));
  m_toolTip.Activate(TRUE);

  m_sliderBrush.SetRange(fx::kOilBrushSize.min, fx::kOilBrushSize.max, FALSE);
  DragAcceptFiles(TRUE);
  m_sliderBrush.SetTicFreq(1);
  return TRUE;
}

// The view outlives the window; its mouse handler must not.
void COrlenaDlg::OnDestroy() {
  m_crop.Stop();
  m_view.ClearStrokeHandler();
  m_view.ClearNavigation();
  m_view.SetPannable(false);
  m_view.Release();
}

// Only mouse moves reach the tooltips, so clicks do not dismiss them.
BOOL COrlenaDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_MOUSEMOVE) m_toolTip.RelayEvent(pMsg);
  return CDialogEx::PreTranslateMessage(pMsg);
}

// The picture area stays in the middle of the window, below the controls
// by as much as they stand below the window's top (on a laptop's screen the
// top margin alone would reach into the slider); an open photo is fitted to
// it again. The save size stays the photo's own: a smaller window must not
// make the saved file smaller. A refit is no step of the history, and is
// made off the window's thread, so that dragging the window's edge stays
// smooth.
void COrlenaDlg::OnSize(UINT nType, int cx, int cy) {
  CDialogEx::OnSize(nType, cx, cy);
  if (!m_picture.IsWindow()) return;

  MoveToMiddle(*this, m_picture, ControlsRect().bottom + ControlsRect().top);
  m_picture.GetWindowRect(&m_rcPicture);
  ScreenToClient(&m_rcPicture);
  m_view.Resize(m_rcPicture.Width(), m_rcPicture.Height());
  RefitInBackground();
}

cv::Mat COrlenaDlg::AlphaFor(cv::Size size) const {
  if (m_photoAlpha.empty()) return m_photoAlpha;
  // The alpha turned and cropped as the photo is; the last geometric step
  // names its whole chain, since a step is never made again.
  std::uint64_t shape = 0;
  for (const auto& step : m_state.Steps())
    if (GeometryOfStep(step.get())) shape = step->serial;
  if (m_shapedAlpha.empty() || shape != m_nAlphaShape || m_shapedAlphaOf != m_photoAlpha.data) {
    m_shapedAlpha = ShapedBySteps(m_photoAlpha, m_state.Steps());
    m_nAlphaShape = shape;
    m_shapedAlphaOf = m_photoAlpha.data;
    m_scaledAlpha.release();
  }
  if (m_shapedAlpha.size() == size) return m_shapedAlpha;
  // A stroke shows the picture at every move: one scaling per size.
  if (m_scaledAlpha.size() != size || m_scaledAlpha.empty())
    cv::resize(m_shapedAlpha, m_scaledAlpha, size, 0, 0, cv::INTER_AREA);
  return m_scaledAlpha;
}

void COrlenaDlg::ShowWorking() {
  if (m_zoom.IsFit()) {
    m_view.Show(m_state.Working(), AlphaFor(m_state.Working().size()));
  } else {
    ShowZoomed();
  }
  UpdateCropTool();
}

bool COrlenaDlg::RequirePhoto() {
  if (m_state.HasPhoto()) return true;
  MessageBox("Please Open an image file!");
  return false;
}

std::function<void()> COrlenaDlg::PrepareRollback() {
  return [this, state = m_state, history = m_history]() mutable {
    m_history = std::move(history);
    Restore(std::move(state));
  };
}
