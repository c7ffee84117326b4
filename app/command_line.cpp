/*
 * Turns the program's arguments into a CommandLine and builds the help and version texts. The
 * parser goes through the arguments once, left to right, and never stops early or prints: what it
 * finds, mistakes included, goes into the returned struct. So help, version and a problem can all
 * be set together, and the caller decides which counts.
 */
#include "app/command_line.h"

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  // Once "--" has been seen, whatever follows is taken as a photo name: "-- -x.jpg" gives the
  // photo "-x.jpg".
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!optionsEnded && (a == "--help" || a == "-h")) {
      line.help = true;
    } else if (!optionsEnded && a == "--version") {
      line.version = true;
    } else if (!optionsEnded && (a == "--camera" || a.rfind("--camera=", 0) == 0)) {
      // The separate form takes the next argument whatever it looks like, and ++i keeps the loop
      // from reading it again: "--camera --help" gives the source "--help". "--camera=" is 9
      // characters, so "--camera=0" gives "0".
      std::string value = a == "--camera" ? (i + 1 < args.size() ? args[++i] : "") : a.substr(9);
      if (value.empty()) {
        line.problem = "--camera needs a SOURCE";
      } else {
        line.cameraSources.push_back(value);
      }
    } else if (!optionsEnded && a == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
      // A lone "-" is too short to get here and counts as a photo name. A later problem replaces
      // this one.
      line.problem = "unknown option '" + a + "'";
    } else if (line.photo.empty()) {
      line.photo = a;
    } else {
      line.problem = "one PHOTO at a time, not '" + a + "' as well";
    }
  }
  return line;
}

// The options are spelled out again here, apart from the parser's comparisons, so a change to one
// needs the other.
std::string CommandLineHelp() {
  return "Usage:\n"
         "  orlena [PHOTO] [--camera SOURCE]...\n"
         "  orlena --help | --version\n"
         "\n"
         "Opens the main window of Corvish Orlena, with PHOTO open as \"Open\" would\n"
         "open it.\n"
         "\n"
         "Options:\n"
         "  --camera SOURCE   the camera window lists SOURCE before the system's\n"
         "                    cameras and shows it, unless another camera was\n"
         "                    chosen in its list before: an index (0, 1, ...), a\n"
         "                    device such as /dev/video2, a video file or a\n"
         "                    GStreamer pipeline. Give it again for more sources.\n"
         "  --help            print this and exit\n"
         "  --version         print the version and exit\n"
         "\n"
         "The camera window lists every camera that captures video (infrared ones\n"
         "last), and those PipeWire offers, and remembers the one chosen; its\n"
         "picture keeps the camera's shape, and the filter chosen there is shown,\n"
         "recorded in Video.avi, and applied to a picture taken.\n"
         "\n"
         "\"Share as a camera\" there offers the live picture, smoothed and filtered\n"
         "as shown, to other programs while the window is open: in a video call,\n"
         "choose the camera \"Corvish Orlena\" (PipeWire node corvish-orlena; try\n"
         "gst-launch-1.0 pipewiresrc target-object=corvish-orlena ! videoconvert !\n"
         "autovideosink). \"Share to:\" adds a v4l2loopback device, when one exists,\n"
         "for programs that read only /dev/video cameras.\n"
         "\n"
         "Rotate Left, Rotate Right, Flip and Crop change the photo's shape, each as\n"
         "one step; Save writes the photo's own pixels moved, never resampled.\n"
         "\n"
         "Keys: Ctrl+O opens, Ctrl+S saves, Ctrl+Shift+S saves under another name,\n"
         "Ctrl+R turns clockwise, Ctrl+Shift+R anticlockwise, Ctrl+Z undoes,\n"
         "Ctrl+Shift+Z or Ctrl+Y redoes, Enter smooths (in the crop frame: crops),\n"
         "Escape ends the program (in the crop frame: leaves it).\n";
}

// Starts from a std::string because + cannot join two string literals.
std::string VersionLine() { return std::string("orlena ") + ORLENA_VERSION + "\n"; }
