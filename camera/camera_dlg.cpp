#include "camera/camera_dlg.h"

#include <unistd.h>

#include <opencv2/imgproc.hpp>

#include "camera/camera_resource.h"
#include "camera/camera_template.h"
#include "camera/capture_source.h"
#include "camera/picture_fit.h"
#include "camera/recording_file.h"
#include "effect_table/effect_table.h"
#include "imageio/image_io.h"
#include "platform/desktop.h"
#include "platform/settings.h"
#include "platform/window_look.h"

namespace {

const DialogAction<CameraDlg> kActions[] = {
    {IDOK, BN_CLICKED, &CameraDlg::OnTakePicture},
    {IDCANCEL, BN_CLICKED, &CameraDlg::OnCloseCamera},
    {IDC_LIVE_SMOOTHING, BN_CLICKED, &CameraDlg::OnLiveSmoothing},
    {IDC_LIVE_SKIN_ONLY, BN_CLICKED, &CameraDlg::OnSkinOnly},
    {IDC_RECORD, BN_CLICKED, &CameraDlg::OnRecord},
    {IDC_CAMERA_LIST, CBN_SELCHANGE, &CameraDlg::OnCameraSelChange, "switch to the camera"},
    {IDC_LIVE_FILTER, CBN_SELCHANGE, &CameraDlg::OnLiveFilterSelChange, "choose the live filter"},
    {IDC_SHARE_CAMERA, BN_CLICKED, &CameraDlg::OnShareCamera, "share the camera"},
    {IDC_SHARE_TARGET, CBN_SELCHANGE, &CameraDlg::OnShareTargetSelChange, "choose where the camera is shared"},
};

constexpr UINT_PTR kFrameTimer = 1;
// The window looks for the chain's newest picture more often than a camera
// gives them (30 a second), so that the display adds little to the wait.
constexpr UINT kFramePeriodMs = 15;

// The camera chosen last, by an identity that outlives its /dev number.
const char kChosenCamera[] = "camera/chosen";
// "Share as a camera" stays as it was left, for the next start.
const char kShareCamera[] = "camera/share";

const char* const kNoPictureMessage =
    "No picture comes from the camera. Check that it is connected and not in use by another "
    "program, or choose another camera in the list.";
// Nothing listed and no capture device opened: there is nothing to check or
// choose, and reopening the window lists a camera plugged in meanwhile.
const char* const kNoCameraMessage = "No camera was found. Connect one and open the camera window again.";

bool IsIndex(const std::string& source) {
  return !source.empty() && source.size() < 6 && source.find_first_not_of("0123456789") == std::string::npos;
}

// A PipeWire camera through GStreamer's element for it, converted to what
// OpenCV reads. The reader keeps only the newest picture.
std::string PipeWireCameraPipeline(const std::string& nodeName) {
  std::string quoted;
  for (char c : nodeName) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return "pipewiresrc target-object=\"" + quoted +
         "\" ! videoconvert ! video/x-raw,format=BGR ! appsink drop=true max-buffers=1 sync=false";
}

void OpenCameraSource(cv::VideoCapture& capture, const CameraChoice& camera) {
  if (camera.pipewire) {
    capture.open(PipeWireCameraPipeline(camera.source), cv::CAP_GSTREAMER);
  } else if (camera.device) {
    capture.open(camera.source, cv::CAP_V4L2);
  } else if (IsIndex(camera.source)) {
    capture.open(std::stoi(camera.source));
  } else {
    capture.open(camera.source);
  }
}

}  // namespace

CameraDlg::CameraDlg(CWnd* pParent)
    : CDialogEx(CameraDialogTemplate(), pParent), m_view("video") {}

// A recording still open when the program ends is kept, as a closed file.
CameraDlg::~CameraDlg() {
  DetachRecording();
  if (!m_strRecordingTemp.empty()) FinishRecordingFile(nullptr);
}

void CameraDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_VIDEO, m_videoArea);
  DDX_Control(pDX, IDC_RECORD, m_btnRecord);
  DDX_Control(pDX, IDC_CAMERA_LIST, m_comboCamera);
  DDX_Control(pDX, IDC_LIVE_FILTER, m_comboFilter);
  DDX_Control(pDX, IDC_LIVE_SKIN_ONLY, m_checkSkinOnly);
  DDX_Control(pDX, IDC_SHARE_CAMERA, m_checkShare);
  DDX_Control(pDX, IDC_SHARE_TARGET, m_comboShareTarget);
}

bool CameraDlg::OnCommand(int id, UINT notification) {
  return DispatchAction(this, kActions, id, notification);
}

BOOL CameraDlg::OnInitDialog() {
  m_bNoCameraReported = false;
  m_sourceSize = cv::Size();
  m_liveSize = cv::Size();
  m_matFrame = cv::Mat();  // nothing shown yet in this opening
  m_bTakePending = false;
  CDialogEx::OnInitDialog();
  m_comboFilter.AddString(fx::kNoFilterItem);
  for (const fx::Effect* filter : fx::FilterListEffects()) m_comboFilter.AddString(filter->listItem);
  m_comboFilter.SetCurSel(m_live.filter);
  m_checkSkinOnly.SetCheck(m_live.skinOnly ? BST_CHECKED : BST_UNCHECKED);
  m_chain.Retry();
  m_videoArea.GetWindowRect(&m_rcVideo);
  ScreenToClient(&m_rcVideo);
  m_view.Create(m_rcVideo.Width(), m_rcVideo.Height());
  ShowWindow(SW_SHOWMAXIMIZED);
  SetBackgroundColor(kWindowBackground, TRUE);
  m_view.Embed(m_videoArea);
  if (!m_videoNodes) m_videoNodes = SystemVideoNodes();
  m_checkShare.SetCheck(ReadSetting(kShareCamera) == "1" ? BST_CHECKED : BST_UNCHECKED);
  if (Sharing()) StartSharing();
  m_strLiveCamera.clear();
  ListCameras();
  const int chosen = DefaultCamera(m_cameras, ReadSetting(kChosenCamera));
  m_comboCamera.SetCurSel(chosen);
  OpenCamera(chosen);
  return TRUE;
}

// The view outlives the window: it goes back to its hidden frame, ready
// for the next opening. The camera is let go and the shared camera goes
// with the window, whichever way it closes: its stream ends and its node
// leaves PipeWire.
void CameraDlg::OnDestroy() {
  StopSharing();
  m_chain.Close();
  m_view.Release();
}

void CameraDlg::OnSize(UINT, int, int) { FitPictureArea(); }

void CameraDlg::FitPictureArea() {
  if (!m_videoArea.IsWindow()) return;
  const CRect m = MiddleOf(*this);
  const cv::Rect middle(m.left, m.top, m.Width(), m.Height());
  // Until the camera's first picture says otherwise, the whole middle.
  const cv::Rect fitted = FitCentred(m_sourceSize.empty() ? middle.size() : m_sourceSize, middle);
  if (fitted.empty()) return;
  m_videoArea.MoveWindow(fitted.x, fitted.y, fitted.width, fitted.height, TRUE);
  m_rcVideo = CRect(fitted.x, fitted.y, fitted.x + fitted.width, fitted.y + fitted.height);
  m_view.Resize(fitted.width, fitted.height);
}

void CameraDlg::ListCameras() {
  const std::vector<VideoNode> nodes = m_videoNodes ? m_videoNodes->Nodes() : std::vector<VideoNode>();
  ListShareTargets(nodes);
  m_cameras = CameraChoices(m_cameraSources, nodes);
  m_comboCamera.ResetContent();
  for (const CameraChoice& camera : m_cameras) m_comboCamera.AddString(camera.name);
  if (m_strLiveCamera.empty()) return;
  const int live = FindCamera(m_cameras, m_strLiveCamera);
  m_comboCamera.SetCurSel(live);
  if (live >= 0) return;
  // The camera shown was unplugged: the picture stops, as it does when a
  // camera fails, and the next tick says so. A recording goes on, waiting
  // for another camera.
  m_chain.Close();
  m_strLiveCamera.clear();
}

void CameraDlg::OpenCamera(int index) {
  m_sourceSize = cv::Size();
  m_bNoCameraReported = false;
  // Nothing listed (no udev here): the first capture device, as ever.
  CameraChoice firstDevice;
  firstDevice.source = "0";
  const bool listed = index >= 0 && index < static_cast<int>(m_cameras.size());
  const CameraChoice& camera = listed ? m_cameras[index] : firstDevice;
  m_strLiveCamera = camera.identity;
  // Opened and read on the chain's own thread: a camera that hangs there
  // leaves the window as it is. The picture area takes the camera's shape
  // with its first picture.
  m_chain.SetEffects(m_live);
  m_chain.Open(std::make_unique<CaptureSource>(m_openCamera ? m_openCamera : OpenCameraSource, camera));
  // Ticks start again: a picture that kept failing had stopped them.
  m_chain.Retry();
  SetTimer(kFrameTimer, kFramePeriodMs);
  FitPictureArea();
}

void CameraDlg::OnCameraSelChange() {
  const int index = m_comboCamera.GetCurSel();
  if (index < 0 || index >= static_cast<int>(m_cameras.size())) return;
  if (m_cameras[index].identity == m_strLiveCamera && m_chain.PictureState() != LiveChain::Picture::None) return;
  WriteSetting(kChosenCamera, m_cameras[index].identity);
  OpenCamera(index);
}

void CameraDlg::OnLiveFilterSelChange() {
  const int index = m_comboFilter.GetCurSel();
  if (index < 0 || index > static_cast<int>(fx::FilterListEffects().size())) return;
  m_live.filter = index;
  m_chain.SetEffects(m_live);
  // Ticks start again: a filter that kept failing had stopped them.
  m_chain.Retry();
  SetTimer(kFrameTimer, kFramePeriodMs);
}

void CameraDlg::ReportNoCamera() {
  if (m_bNoCameraReported) return;
  m_bNoCameraReported = true;  // before the box: ticks go on while it is open
  MessageBox(CameraFound() ? kNoPictureMessage : kNoCameraMessage);
}

bool CameraDlg::CameraFound() const { return !m_cameras.empty() || m_chain.Opened(); }

// Never waits: the chain's stages work on their own threads, and the tick
// shows the newest picture they made, if one came.
void CameraDlg::OnTimer(UINT_PTR) {
  // Cameras plugged in or out show in the list within a tick.
  if (m_videoNodes && m_videoNodes->Changed()) ListCameras();
  m_chain.SetEffects(m_live);
  // Effects that failed on a picture are this handler's failure: reported,
  // and the ticks stop until another camera or filter is chosen.
  if (const std::exception_ptr failure = m_chain.TakeFailure()) std::rethrow_exception(failure);
  CRect area;
  m_videoArea.GetClientRect(&area);
  m_chain.SetDisplaySize(cv::Size(std::max(0, area.Width()), std::max(0, area.Height())));
  if (m_bTakePending) FinishTakingPicture();
  LiveChain::Shown shown;
  if (!m_chain.TakeShown(&shown)) {
    if (m_chain.PictureState() == LiveChain::Picture::None) ReportNoCamera();
    return;
  }
  if (shown.liveSize != m_sourceSize) {
    m_sourceSize = shown.liveSize;
    FitPictureArea();
  }
  m_liveSize = shown.liveSize;
  m_matFrame = shown.picture;
  m_view.Show(m_matFrame);
  if (m_bRecording && !m_writer.isOpened() && !m_bNotOpenedReported) {
    m_bNotOpenedReported = true;
    MessageBox("Not Opened");
  }
}

cv::Size CameraDlg::LiveSize() const {
  if (!m_liveSize.empty()) return m_liveSize;
  // No picture shown yet: the camera's, when it is known.
  return m_sourceSize;
}

// A camera just opened may not have given its first picture yet: the
// picture is taken when it comes, without waiting for it here.
void CameraDlg::OnTakePicture() {
  m_bTakePending = true;
  FinishTakingPicture();
}

void CameraDlg::FinishTakingPicture() {
  cv::Mat picture;
  if (!m_chain.LatestCaptured(&picture)) {
    if (m_chain.PictureState() == LiveChain::Picture::Waiting) return;
    m_bTakePending = false;
    MessageBox(CameraFound() ? "No picture was taken: the camera gives no picture."
                             : "No picture was taken: no camera was found.");
    return;
  }
  m_bTakePending = false;
  m_matPicture = picture;
  StopSharing();
  m_chain.Close();
  OnOK();
}

void CameraDlg::OnCloseCamera() {
  StopSharing();
  m_chain.Close();
  OnCancel();
}

void CameraDlg::OnShareCamera() {
  WriteSetting(kShareCamera, Sharing() ? "1" : "0");
  if (Sharing()) {
    StartSharing();
  } else {
    StopSharing();
  }
}

void CameraDlg::StartSharing() {
  if (m_shareSink) return;
  m_shareSink = std::make_shared<ShareSink>(m_share);
  m_chain.AddSink(m_shareSink);
}

// Once the sink is out of the chain no picture is being fed, and Stop ends
// the streams for good: a reader sees the end, not a last picture frozen.
void CameraDlg::StopSharing() {
  if (m_shareSink) m_chain.RemoveSink(m_shareSink.get());
  m_shareSink.reset();
  m_share.Stop();
}

void CameraDlg::ListShareTargets(const std::vector<VideoNode>& nodes) {
  m_loopbacks = LoopbackOutputs(nodes);
  m_comboShareTarget.ResetContent();
  m_comboShareTarget.AddString("PipeWire");
  int chosen = 0;
  for (std::size_t i = 0; i < m_loopbacks.size(); ++i) {
    const VideoNode& device = m_loopbacks[i];
    m_comboShareTarget.AddString("PipeWire and " + (device.name.empty() ? device.path : device.name + " (" + device.path + ")"));
    if (device.path == m_strShareDevice) chosen = static_cast<int>(i) + 1;
  }
  m_comboShareTarget.SetCurSel(chosen);
  const int show = m_loopbacks.empty() ? SW_HIDE : SW_SHOW;
  m_comboShareTarget.ShowWindow(show);
  if (CWnd* label = GetDlgItem(IDC_SHARE_TARGET_LABEL)) label->ShowWindow(show);
  // The device chosen was unplugged: PipeWire alone goes on.
  if (chosen == 0) m_strShareDevice.clear();
  UpdateShareTargets();
}

void CameraDlg::OnShareTargetSelChange() {
  const int index = m_comboShareTarget.GetCurSel();
  m_strShareDevice = index > 0 && index <= static_cast<int>(m_loopbacks.size()) ? m_loopbacks[index - 1].path : "";
  UpdateShareTargets();
}

void CameraDlg::UpdateShareTargets() {
  std::vector<ShareTarget> targets{ShareTarget{}};
  if (!m_strShareDevice.empty()) targets.push_back(ShareTarget{m_strShareDevice});
  m_share.SetTargets(targets);
}

void CameraDlg::OnLiveSmoothing() { m_live.smooth = true; }

void CameraDlg::OnSkinOnly() { m_live.skinOnly = m_checkSkinOnly.GetCheck() == BST_CHECKED; }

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
    // Whatever went wrong, the previous video, if there is one, is still there.
    if (started && finished == Finished::Empty) {
      std::string text = CameraFound() ? "Nothing was recorded, because no picture came from the camera."
                                       : "Nothing was recorded, because no camera was found.";
      if (::access(path.c_str(), F_OK) == 0) text += " " + path + " is as it was.";
      MessageBox(text);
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
  const auto start = std::chrono::steady_clock::now();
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
  m_writer.open(m_strRecordingTemp, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), RecordingSink::kFps, m_writerSize,
                true);
  if (!m_writer.isOpened()) {
    DiscardRecordingFile();
    m_strRecordingError = "the video file could not be opened for writing";
    return;
  }
  m_recording = std::make_shared<RecordingSink>(m_writer, m_writerSize, start);
  m_chain.AddSink(m_recording);
}

void CameraDlg::DetachRecording() {
  if (!m_recording) return;
  m_chain.RemoveSink(m_recording.get());
  m_nFramesWritten = m_recording->FramesWritten();
  m_recording.reset();
}

CameraDlg::Finished CameraDlg::FinishRecordingFile(std::string* error) {
  DetachRecording();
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
  } else if (IsCompleteAvi(temp, &why) && PutRecordingInPlace(temp, m_strRecordingTarget, &why)) {
    return Finished::Saved;
  }
  ::unlink(temp.c_str());
  if (error) *error = why;
  return Finished::Failed;
}

void CameraDlg::DiscardRecordingFile() {
  DetachRecording();
  m_writer.release();
  if (!m_strRecordingTemp.empty()) ::unlink(m_strRecordingTemp.c_str());
  m_strRecordingTemp.clear();
  ReleaseRecordingLock();
}

void CameraDlg::ReleaseRecordingLock() {
  if (m_nRecordingLock >= 0) ::close(m_nRecordingLock);
  m_nRecordingLock = -1;
}
