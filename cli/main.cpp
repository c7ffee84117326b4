// orlena-fx: the program's effects on photo files, from the command line.
#include <csignal>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <opencv2/core/utils/logger.hpp>

#include "cli/apply_to_files.h"
#include "cli/arguments.h"
#include "cli/face_swap_loader.h"

int main(int argc, char** argv) {
  // Past a file size limit a write should fail with an error we can report
  // (and clean up after), not kill the program mid-file.
  std::signal(SIGXFSZ, SIG_IGN);
  // OpenCV's notices would mix with the per-file report lines.
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
  fx::UseFaceSwap(&cli::FaceSwapFromModule);
  fx::UseLandmarkFinder(&cli::LandmarksFromModule);

  const std::vector<std::string> args(argv + 1, argv + argc);
  cli::Invocation invocation;
  const std::string problem = cli::ParseArguments(args, &invocation);
  if (!problem.empty()) {
    std::cerr << "orlena-fx: " << problem << "\n"
              << cli::SynopsisText() << "Run 'orlena-fx --help' for the effects and options.\n";
    return 2;
  }
  if (invocation.help) {
    std::cout << cli::UsageText();
    return 0;
  }
  if (invocation.version) {
    std::cout << cli::VersionText();
    return 0;
  }
  // The model takes about as long to load as a large photo to decode.
  if (invocation.effect && invocation.effect->findsFaces) cli::PrepareFaceSwapInModule();
  try {
    return cli::ApplyToFiles(invocation, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "orlena-fx: " << e.what() << "\n";
    return 1;
  }
}
