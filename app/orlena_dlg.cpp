#include "app/orlena_dlg.h"

#include <iterator>
#include <opencv2/highgui.hpp>

#include "app/main_dialog_template.h"
#include "app/resource.h"
#include "effect_table/face_swap_effect.h"
#include "effects/oil_paint.h"
#include "platform/image_view.h"

const char* const kMainViewName = "myshowWnd";

namespace {

const MessageMapEntry<COrlenaDlg> kMessageMap[] = {
    {IDOK, BN_CLICKED, &COrlenaDlg::OnSmoothSkin, "smooth the photo"},
    {IDC_OPEN, BN_CLICKED, &COrlenaDlg::OnOpen, "open the photo"},
    {IDC_CAMERA, BN_CLICKED, &COrlenaDlg::OnCamera, "take the camera's picture"},
    {IDC_FILTER, CBN_SELCHANGE, &COrlenaDlg::OnFilterSelChange, "apply the filter"},
    {IDC_SAVE, BN_CLICKED, &COrlenaDlg::OnSave, "save the photo"},
    {ID_FILE_SAVE_AS, BN_CLICKED, &COrlenaDlg::OnSaveAs, "save the photo under another name"},
    {IDC_FACE_SWAP, BN_CLICKED, &COrlenaDlg::OnFaceSwap, "swap the face"},
    {IDC_MOSAIC, BN_CLICKED, &COrlenaDlg::OnMosaic, "start the mosaic brush"},
    {IDC_OIL_PAINT, BN_CLICKED, &COrlenaDlg::OnOilPaint, "paint the photo in oil"},
    {ID_EDIT_UNDO, BN_CLICKED, &COrlenaDlg::OnUndo, "undo the last change"},
    {ID_EDIT_REDO, BN_CLICKED, &COrlenaDlg::OnRedo, "redo the change"},
};

const Accelerator kAccelerators[] = {
    {"Ctrl+O", IDC_OPEN},
    {"Ctrl+S", IDC_SAVE},
    {"Ctrl+Shift+S", ID_FILE_SAVE_AS},
    {"Ctrl+Z", ID_EDIT_UNDO},
    {"Ctrl+Shift+Z", ID_EDIT_REDO},
    {"Ctrl+Y", ID_EDIT_REDO},
};

struct ToolTip {
  int id;
  const char* text;
};

const ToolTip kToolTips[] = {
    {IDC_OPEN, "Open a picture to edit."},
    {IDOK, "Remove scars, acne, and make your face more smooth."},
    {IDC_FACE_SWAP, "Open a photo which has a face to swap face in your opened photo."},
    {IDC_MOSAIC, "Hold the left button of the mouse and move to add the mosaic."},
    {IDC_CAMERA, "It is used to take pictures and record videos, and videos can add special effects."},
    {IDC_SAVE, "Save the image. It will not change the size of the original image."},
    {IDCANCEL, "Exit the application."},
    {IDC_OIL_PAINT, "Select the size of the brush. Click here. Turn the photo into oil painting. "},
};

}  // namespace

COrlenaDlg::COrlenaDlg(CWnd* pParent)
    : CDialogEx(MainDialogTemplate(), pParent), m_cameraDlg(nullptr) {
  m_hIcon = ":/orlena.png";
  SetAccelerators({std::begin(kAccelerators), std::end(kAccelerators)});
  fx::UseFaceSwap(&fx::SwapFaceEffect);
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
  return DispatchMessageMap(this, kMessageMap, id, notification);
}

BOOL COrlenaDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  m_picture.GetWindowRect(&m_rcPicture);
  ScreenToClient(&m_rcPicture);

  cv::namedWindow(kMainViewName, cv::WINDOW_AUTOSIZE);
  cv::resizeWindow(kMainViewName, m_rcPicture.Width(), m_rcPicture.Height());
  EmbedImageView(kMainViewName, m_picture);

  m_comboFilter.AddString(fx::kNoFilterItem);
  for (const fx::Effect* filter : fx::FilterListEffects()) m_comboFilter.AddString(filter->listItem);
  m_comboFilter.SetCurSel(0);

  ShowWindow(SW_SHOWMAXIMIZED);
  SetBackgroundColor(RGB(159, 121, 238), TRUE);

  m_toolTip.Create(this, 0);
  for (const ToolTip& tip : kToolTips) m_toolTip.AddTool(GetDlgItem(tip.id), tip.text, nullptr, 0);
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
  ClearImageViewMouseHandler(kMainViewName);
  m_bBrushOn = false;
  ReleaseImageView(kMainViewName);
}

// Only mouse moves reach the tooltips, so clicks do not dismiss them.
BOOL COrlenaDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_MOUSEMOVE) m_toolTip.RelayEvent(pMsg);
  return CDialogEx::PreTranslateMessage(pMsg);
}

// The picture area is the middle 80 % of the client area; an open photo is
// fitted to it again. The save size stays the photo's own: a smaller window
// must not make the saved file smaller. A refit is no step of the history.
void COrlenaDlg::OnSize(UINT nType, int cx, int cy) {
  CDialogEx::OnSize(nType, cx, cy);
  if (!m_picture.IsWindow()) return;

  CRect c;
  GetClientRect(&c);
  const double W = c.right - c.left;
  const double H = c.bottom - c.top;
  m_picture.MoveWindow(static_cast<int>(0.1 * W + c.left), static_cast<int>(0.1 * H + c.top),
                       static_cast<int>(0.8 * W), static_cast<int>(0.8 * H), TRUE);
  m_picture.GetWindowRect(&m_rcPicture);
  ScreenToClient(&m_rcPicture);
  cv::resizeWindow(kMainViewName, m_rcPicture.Width(), m_rcPicture.Height());

  if (m_state.HasPhoto()) {
    FitToPicture();
    ShowWorking();
  }
}

void COrlenaDlg::ShowWorking() { cv::imshow(kMainViewName, m_state.Working()); }

bool COrlenaDlg::RequirePhoto() {
  if (m_state.HasPhoto()) return true;
  MessageBox("Please Open an image file!");
  return false;
}

std::function<void()> COrlenaDlg::PrepareRollback() {
  return [this, state = m_state, history = m_history]() mutable {
    m_state = std::move(state);
    m_history = std::move(history);
    m_nMosaicDrag = 0;
    ShowRestoredState();
  };
}
