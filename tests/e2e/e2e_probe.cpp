// e2e_probe: the end-to-end script's eyes. It never talks to the program;
// it reads the same templates and fonts, the clipboard and the saved files.
//   e2e_probe places
//   e2e_probe fit CLIENT_W CLIENT_H PHOTO      -> area x y w h, fitted w h
//   e2e_probe shown SCREENSHOT X Y photo|sketch|nostalgic PHOTO CLIENT_W CLIENT_H
//   e2e_probe same-area SCREENSHOT1 SCREENSHOT2 X Y W H
//   e2e_probe message-box SCREENSHOT X Y W H TITLE TEXT
//   e2e_probe sketch-saved SAVED ORIGINAL CLIENT_W CLIENT_H
//   e2e_probe saved-as-opened SAVED ORIGINAL CLIENT_W CLIENT_H
//   e2e_probe mosaic-saved SAVED BEFORE CLIENT_W CLIENT_H X0 X1 Y
//   e2e_probe other-window TITLE   (another program's window, until killed)
// Checks exit 0 when they hold and 1 with the reason on stderr.
#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "e2e_probe.h"

namespace {

int Verdict(const std::string& problem) {
  if (problem.empty()) return 0;
  std::cerr << problem << "\n";
  return 1;
}

int Usage() {
  std::cerr << "usage: e2e_probe places|fit|shown|same-area|message-box|sketch-saved|saved-as-opened|mosaic-saved|"
               "other-window ...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  if (a.empty()) return Usage();
  auto n = [&](std::size_t i) { return std::atoi(a.at(i).c_str()); };
  const std::string& command = a[0];
  // The dialog font's measures, which every picture area depends on, need
  // the application.
  QApplication app(argc, argv);

  if (command == "places") {
    e2e::PrintControlPlaces(std::cout);
    return 0;
  }
  if (command == "other-window" && a.size() == 2) {
    QWidget window;
    window.setWindowTitle(QString::fromStdString(a[1]));
    window.resize(400, 300);
    window.show();
    return app.exec();
  }
  if (command == "message-box" && a.size() == 8) {
    return Verdict(e2e::CheckMessageBoxShown(a[1], {n(2), n(3), n(4), n(5)}, a[6], a[7]));
  }
  if (command == "fit" && a.size() == 4) {
    const cv::Mat photo = cv::imread(a[3], cv::IMREAD_COLOR);
    if (photo.empty()) return Verdict("cannot read " + a[3]);
    const e2e::PictureFit fit = e2e::FitPhoto({n(1), n(2)}, photo.size());
    std::cout << fit.area.x << ' ' << fit.area.y << ' ' << fit.area.width << ' ' << fit.area.height
              << ' ' << fit.fitted.width << ' ' << fit.fitted.height << "\n";
    return 0;
  }
  if (command == "sketch-saved" && a.size() == 5)
    return Verdict(e2e::CheckSketchSaved(a[1], a[2], {n(3), n(4)}));
  if (command == "saved-as-opened" && a.size() == 5)
    return Verdict(e2e::CheckSavedAsOpened(a[1], a[2], {n(3), n(4)}));
  if (command == "mosaic-saved" && a.size() == 8)
    return Verdict(e2e::CheckMosaicSaved(a[1], a[2], {n(3), n(4)}, {n(5), n(6), n(7)}));
  if (command == "shown" && a.size() == 8)
    return Verdict(e2e::CheckShown(a[1], {n(2), n(3)}, a[4], a[5], {n(6), n(7)}));
  if (command == "same-area" && a.size() == 7)
    return Verdict(e2e::CheckSameArea(a[1], a[2], {n(3), n(4), n(5), n(6)}));
  return Usage();
}
