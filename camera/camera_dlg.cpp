#include "camera/camera_dlg.h"

#include <unistd.h>

#include <opencv2/imgproc.hpp>

#include "camera/camera_resource.h"
#include "camera/camera_template.h"
#include "camera/recording_file.h"
#include "effects/smooth_skin.h"
#include "imageio/image_io.h"
#include "platform/desktop.h"
#include "platform/window_look.h"

namespace {

const DialogAction<CameraDlg> kActions[] = {
    {IDOK, BN_CLICKED, &CameraDlg::OnTakePicture},
    {IDCANCEL, BN_CLICKED, &CameraDlg::OnCloseCamera},
    {IDC_LIVE_SMOOTHING, BN_CLICKED, &CameraDlg::OnLiveSmoothing},
    {IDC_RECORD, BN_CLICKED, &CameraDlg::OnRecord},
};

constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT kFramePeriodMs = 50;
constexpr double kRecordingFps = 20.0;  // one frame for each tick's 50 ms

const char* const kNoCameraMessage =
    "No picture comes from the camera. Check that a camera is connected and not in use by "
    "another program, then open this window again.";

}  // namespace

std::string GetDocumentsFolder() { return DocumentsFolder(); }

std::string RecordingPath(bool createFolder) {
  const std::string folder = DocumentsFolder(createFolder);
  // No documents folder yet: nothing was ever recorded there.
  if (folder.empty() && !createFolder) return {};
  return folder + "/Video.avi";
}

CameraDlg::CameraDlg(CWnd* pParent) : CDialogEx(CameraDialogTemplate(), pParent), m_view("video") {}

// A recording still open when the program ends is kept, as a closed file.
CameraDlg::~CameraDlg() {
  if (!m_strRecordingTemp.empty()) FinishRecordingFile(nullptr);
}

void CameraDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_VIDEO, m_videoArea);
  DDX_Control(pDX, IDC_RECORD, m_btnRecord);
}

bool CameraDlg::OnCommand(int id, UINT notification) {
  return DispatchAction(this, kActions, id, notification);
}

BOOL CameraDlg::OnInitDialog() {
  m_bNoCameraReported = false;
  CDialogEx::OnInitDialog();
  m_videoArea.GetWindowRect(&m_rcVideo);
  ScreenToClient(&m_rcVideo);
  m_view.Create(m_rcVideo.Width(), m_rcVideo.Height());
  ShowWindow(SW_SHOWMAXIMIZED);
  SetBackgroundColor(kWindowBackground, TRUE);
  m_view.Embed(m_videoArea);
  m_capture.set(cv::CAP_PROP_FRAME_WIDTH, 800);
  m_capture.set(cv::CAP_PROP_FRAME_HEIGHT, 600);
  return TRUE;
}

// The view outlives the window: it goes back to its hidden frame, ready
// for the next opening.
void CameraDlg::OnDestroy() { m_view.Release(); }

void CameraDlg::OnSize(UINT, int, int) {
  if (m_videoArea.IsWindow()) {
    MoveToMiddle(*this, m_videoArea);
    m_videoArea.GetWindowRect(&m_rcVideo);
    m_view.Resize(m_rcVideo.Width(), m_rcVideo.Height());
  }
  OpenCamera();
  SetTimer(kFrameTimer, kFramePeriodMs);
}

void CameraDlg::SetCameraSource(const std::string& source) {
  const bool index = !source.empty() && source.find_first_not_of("0123456789") == std::string::npos;
  SetCameraOpener([source, index](cv::VideoCapture& capture) {
    if (index) {
      capture.open(std::stoi(source));
    } else {
      capture.open(source);
    }
  });
}

void CameraDlg::OpenCamera() {
  if (m_openCamera) {
    m_openCamera(m_capture);
  } else {
    m_capture.open(0);
  }
}

void CameraDlg::ReportNoCamera() {
  if (m_bNoCameraReported) return;
  m_bNoCameraReported = true;  // before the box: ticks go on while it is open
  MessageBox(kNoCameraMessage);
}

void CameraDlg::OnTimer(UINT_PTR) {
  cv::Mat frame;
  if (!m_capture.isOpened() || !m_capture.read(frame) || frame.empty()) {
    ReportNoCamera();
    return;
  }
  CRect area;
  m_videoArea.GetClientRect(&area);
  if (area.Width() <= 0 || area.Height() <= 0) return;
  cv::Mat resized;
  cv::resize(frame, resized, cv::Size(area.Width(), area.Height()), 0, 0, cv::INTER_LINEAR);
  m_matFrame = resized.clone();
  if (m_bSmooth) fx::SmoothSkin(m_matFrame);
  m_view.Show(m_matFrame);
  if (m_bRecording) RecordFrame();
}

void CameraDlg::OnTakePicture() {
  cv::Mat picture;
  if (!m_capture.isOpened() || !m_capture.read(picture) || picture.empty()) {
    MessageBox("No picture was taken: the camera gives no picture.");
    return;
  }
  m_matPicture = picture;
  m_capture.release();
  OnOK();
}

void CameraDlg::OnCloseCamera() {
  m_capture.release();
  OnCancel();
}

void CameraDlg::OnLiveSmoothing() { m_bSmooth = true; }

void CameraDlg::OnRecord() {
  if (m_btnRecord.GetWindowText() == "Record") {
    CRect area;
    m_videoArea.GetClientRect(&area);
    m_btnRecord.SetWindowText("Stop");
    m_writerSize = cv::Size(area.Width(), area.Height());
    StartRecordingFile();
    m_bNotOpenedReported = false;
    m_bRecording = true;
  } else {
    m_btnRecord.SetWindowText("Record");
    m_bRecording = false;
    const bool started = m_bRecordingStarted;
    std::string error;
    const Finished finished = FinishRecordingFile(&error);
    const std::string path = RecordingPath();
    // Whatever went wrong, the previous video is still there.
    if (started && finished == Finished::Empty) {
      MessageBox("Nothing was recorded, because no picture came from the camera. " + path +
                 " is as it was.");
      return;
    }
    if (started && finished == Finished::Failed) {
      MessageBox("The video could not be saved as " + path + ": " + error + ".");
      return;
    }
    const std::string folder = GetDocumentsFolder();
    if (OpenFolderInFileManager(folder)) {
      MessageBox("You video file is " + path +
                 " The file explorer which is include it has been opened!");
    } else {
      MessageBox("Your video file is " + path + ".");
    }
  }
}

void CameraDlg::StartRecordingFile() {
  // A recording left open (the window was closed while it ran) is replaced
  // by the new one, as its file would have been.
  DiscardRecordingFile();
  m_bRecordingStarted = true;
  m_nFramesWritten = 0;
  m_recordingStart = std::chrono::steady_clock::now();
  m_strRecordingError.clear();
  m_strRecordingTarget = ReplacementTarget(RecordingPath());
  // A file the writer cannot replace is found out now, so that nothing is
  // recorded in vain: the recording step reports "Not Opened".
  if (CheckReplaceable(m_strRecordingTarget, &m_strRecordingError)) {
    // The writer picks the container by the extension.
    const RecordingTemporary temp = CreateLockedTemporary(m_strRecordingTarget, &m_strRecordingError);
    m_strRecordingTemp = temp.path;
    m_nRecordingLock = temp.lockFd;
  }
  if (m_strRecordingTemp.empty()) return;
  m_writer.open(m_strRecordingTemp, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), kRecordingFps, m_writerSize,
                true);
  if (!m_writer.isOpened()) {
    DiscardRecordingFile();
    m_strRecordingError = "the video file could not be opened for writing";
  }
}

CameraDlg::Finished CameraDlg::FinishRecordingFile(std::string* error) {
  m_writer.release();
  m_bRecordingStarted = false;
  if (m_strRecordingTemp.empty()) {
    if (error) *error = m_strRecordingError;
    return Finished::Failed;
  }
  const std::string temp = m_strRecordingTemp;
  m_strRecordingTemp.clear();
  // Held until the file is in place or gone, so that a program starting
  // meanwhile does not take it for a recording cut off.
  struct Release {
    CameraDlg* dlg;
    ~Release() { dlg->ReleaseRecordingLock(); }
  } release{this};
  // A video without a frame would replace a good one with nothing.
  if (m_nFramesWritten == 0) {
    ::unlink(temp.c_str());
    return Finished::Empty;
  }
  std::string why;
  if (::access(temp.c_str(), F_OK) != 0) {
    why = "its folder was removed while it was recorded";
  } else if (IsCompleteAvi(temp, &why) && ReplaceWithTemporary(temp, m_strRecordingTarget, &why)) {
    return Finished::Saved;
  }
  ::unlink(temp.c_str());
  if (error) *error = why;
  return Finished::Failed;
}

void CameraDlg::DiscardRecordingFile() {
  m_writer.release();
  if (!m_strRecordingTemp.empty()) ::unlink(m_strRecordingTemp.c_str());
  m_strRecordingTemp.clear();
  ReleaseRecordingLock();
}

void CameraDlg::ReleaseRecordingLock() {
  if (m_nRecordingLock >= 0) ::close(m_nRecordingLock);
  m_nRecordingLock = -1;
}

// The file plays at 20 frames per second, so it holds one frame for every
// 50 ms since "Record": when ticks fall behind (live smoothing of a large
// picture takes longer than a tick), the current frame fills each slot that
// passed, and the video keeps the pace of what happened.
void CameraDlg::RecordFrame() {
  if (m_writer.isOpened()) {
    const auto elapsed = std::chrono::steady_clock::now() - m_recordingStart;
    const long due = static_cast<long>(elapsed / std::chrono::milliseconds(kFramePeriodMs)) + 1;
    if (m_nFramesWritten >= due) return;
    // A resize during the recording must not change the file's frame size.
    cv::Mat frame = m_matFrame;
    if (frame.size() != m_writerSize) cv::resize(m_matFrame, frame, m_writerSize, 0, 0, cv::INTER_LINEAR);
    for (; m_nFramesWritten < due; ++m_nFramesWritten) m_writer.write(frame);
    return;
  }
  if (m_bNotOpenedReported) return;
  m_bNotOpenedReported = true;
  MessageBox("Not Opened");
}
