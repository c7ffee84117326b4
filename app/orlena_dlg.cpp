#include "app/orlena_dlg.h"

#include <opencv2/highgui.hpp>

#include "app/main_dialog_template.h"
#include "app/resource.h"
#include "platform/image_view.h"

const char* const kMainViewName = "myshowWnd";

namespace {

const MessageMapEntry<COrlenaDlg> kMessageMap[] = {
    {IDOK, BN_CLICKED, &COrlenaDlg::OnSmoothSkin},
    {IDC_OPEN, BN_CLICKED, &COrlenaDlg::OnOpen},
    {IDC_CAMERA, BN_CLICKED, &COrlenaDlg::OnCamera},
    {IDC_FILTER, CBN_SELCHANGE, &COrlenaDlg::OnFilterSelChange},
    {IDC_SAVE, BN_CLICKED, &COrlenaDlg::OnSave},
    {IDC_FACE_SWAP, BN_CLICKED, &COrlenaDlg::OnFaceSwap},
    {IDC_MOSAIC, BN_CLICKED, &COrlenaDlg::OnMosaic},
    {IDC_OIL_PAINT, BN_CLICKED, &COrlenaDlg::OnOilPaint},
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

const char* const kFilterItems[] = {"None",  "Lomo",         "Sketch", "Nostalgic", "Comic Strip",
                                    "Cartoon", "Magic Mirror", "Relief", "Carving",   "Ghost",
                                    "Dark",  "Punch",        "Neon",   "Light"};

}  // namespace

COrlenaDlg::COrlenaDlg(CWnd* pParent)
    : CDialogEx(MainDialogTemplate(), pParent), m_cameraDlg(nullptr) {
  m_hIcon = ":/orlena.png";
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

  for (const char* item : kFilterItems) m_comboFilter.AddString(item);
  m_comboFilter.SetCurSel(0);

  ShowWindow(SW_SHOWMAXIMIZED);
  SetBackgroundColor(RGB(159, 121, 238), TRUE);

  m_toolTip.Create(this, 0);
  for (const ToolTip& tip : kToolTips) m_toolTip.AddTool(GetDlgItem(tip.id), tip.text, nullptr, 0);
  m_toolTip.SetDelayTime(200);
  m_toolTip.SetTipTextColor(RGB(0, 0, 255));
  m_toolTip.SetTipBkColor(RGB(255, 255, 255));
  m_toolTip.Activate(TRUE);

  m_sliderBrush.SetRange(1, 8, FALSE);
  m_sliderBrush.SetTicFreq(1);
  return TRUE;
}

void COrlenaDlg::OnDestroy() { ReleaseImageView(kMainViewName); }

// Only mouse moves reach the tooltips, so clicks do not dismiss them.
BOOL COrlenaDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_MOUSEMOVE) m_toolTip.RelayEvent(pMsg);
  return CDialogEx::PreTranslateMessage(pMsg);
}

// The picture area is the middle 80 % of the client area; an open photo is
// fitted to it again, and its current size becomes the save size.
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

  if (m_matWorking.data) {
    m_nOrigWidth = m_matWorking.cols;
    m_nOrigHeight = m_matWorking.rows;
    FitToPicture();
    ShowWorking();
  }
}

void COrlenaDlg::ShowWorking() { cv::imshow(kMainViewName, m_matWorking); }

bool COrlenaDlg::RequirePhoto() {
  if (m_matWorking.data) return true;
  MessageBox("Please Open an image file!");
  return false;
}
