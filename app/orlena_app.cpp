#include "app/orlena_app.h"

#include <iostream>
#include <opencv2/core/utils/logger.hpp>

#include "app/orlena_dlg.h"
#include "camera/recording_file.h"
#include "camera/recording_recovery.h"
#include "face/landmark_model.h"
#include "face/landmarks.h"
#include "imageio/image_io.h"
#include "platform/end_signals.h"

COrlenaApp theApp;

COrlenaApp::COrlenaApp() = default;

int COrlenaApp::HandleCommandLine(const std::vector<std::string>& args) {
  m_commandLine = ParseCommandLine(args);
  if (!m_commandLine.problem.empty()) {
    std::cerr << "orlena: " << m_commandLine.problem << "\n" << CommandLineHelp();
    return 2;
  }
  if (m_commandLine.help) {
    std::cout << CommandLineHelp();
    return 0;
  }
  if (m_commandLine.version) {
    std::cout << VersionLine();
    return 0;
  }
  return -1;
}

// Runs the main dialog; FALSE then ends the program instead of starting a
// message loop of the application's own.
BOOL COrlenaApp::InitInstance() {
  CWinApp::InitInstance();
  // OpenCV's notices (no camera, GStreamer's complaints, a one-time note on
  // matrix expressions) are not for the user; its errors still are.
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
  // Wayland compositors match the window to its desktop entry, and so to its
  // icon, by this name.
  SetDesktopEntryName(ORLENA_APP_ID);
  // Logout, shutdown or Ctrl+C end the program as "Exit" does, but ask
  // nothing and show nothing: every window closes, and the camera window's
  // destructor keeps an open recording as Video.avi.
  CallOnEndSignal(EndEveryEventLoop);
  COrlenaDlg dlg;
  m_pMainWnd = &dlg;
  dlg.m_cameraDlg.SetCameraSources(m_commandLine.cameraSources);
  // A photo named on the command line (a file manager's "Open With") opens
  // once the window is up, exactly as "Open" would open it.
  if (!m_commandLine.photo.empty()) {
    const std::string photo = m_commandLine.photo;
    CallWhenShown([&dlg, photo] { dlg.CallHandler("open the photo", [&] { dlg.OpenPhoto(photo); }); });
  }
  // A recording that a crash or kill -9 cut off is mended and kept, and
  // the user told where, once. It lies beside what Video.avi links to, if
  // it is a link, as the recording does.
  CallWhenShown([&dlg] {
    dlg.CallHandler("keep a recording that was cut off", [&dlg] {
      const std::string recording = RecordingPath(false);
      if (recording.empty()) return;
      for (const std::string& path : RecoverCutRecordings(ReplacementTarget(recording)))
        dlg.MessageBox("A video recording was cut off when the program last ended unexpectedly. "
                       "What it recorded is kept as " + path + ".");
    });
  });
  // Once the window is up, the face swap's model and detector load in the
  // background, so that the first press is as quick as the next.
  CallWhenShown([] { face::StartPreparingFaceSwap(face::LandmarkModelPath()); });
  dlg.DoModal();
  m_pMainWnd = nullptr;
  return FALSE;
}
