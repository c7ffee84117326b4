#pragma once
// The cameras a user can choose in the camera window: the system's video
// nodes that capture pictures, and the sources named on the command line.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One /dev/video node as the system describes it, or a camera that the
// desktop's PipeWire offers.
struct VideoNode {
  std::string path;      // /dev/video2; for a PipeWire camera, the node it reads, if any
  std::string name;      // what the driver calls the device ("Integrated Camera: Integrated C")
  std::string identity;  // the same for the same camera whatever its /dev number
  uint32_t capabilities = 0;  // the node's own V4L2 capabilities (V4L2_CAP_*)
  bool greyOnly = false;      // every picture format it offers is grey: an infrared sensor
  std::string driver = {};    // "uvcvideo", "v4l2 loopback"
  // A PipeWire camera's node.name, which stays the same from one run to
  // the next; empty for a /dev node.
  std::string pipewireNode = {};
};

// Where the video nodes come from: libudev on a running system, a list in
// the tests.
class VideoNodeSource {
 public:
  virtual ~VideoNodeSource() = default;
  // The nodes present now.
  virtual std::vector<VideoNode> Nodes() = 0;
  // Whether a node came or went since the last call; never waits.
  virtual bool Changed() = 0;
};

// The system's nodes, listed by libudev and asked for their capabilities;
// hot-plugging is seen through udev's monitor. A system without udev lists
// none.
std::unique_ptr<VideoNodeSource> UdevVideoNodes();
// The cameras PipeWire offers (nodes of media.class "Video/Source" and
// media.role "Camera"), seen coming and going through its registry; none
// when PipeWire does not run. `ownNode` is left out: the window's own
// shared camera.
std::unique_ptr<VideoNodeSource> PipeWireCameraNodes(const std::string& ownNode);
// Both of these, udev's first.
std::unique_ptr<VideoNodeSource> SystemVideoNodes();

// The V4L2 output nodes of the v4l2loopback module: where the live picture
// can go for programs that read only V4L2 cameras.
std::vector<VideoNode> LoopbackOutputs(const std::vector<VideoNode>& nodes);

// One item of the window's camera list.
struct CameraChoice {
  std::string name;      // as the list shows it
  std::string source;    // what is opened: a device path, or the command line's text
  std::string identity;  // what is remembered between runs
  bool device = false;   // a system node, opened through V4L2
  bool infrared = false;
  bool pipewire = false;  // a PipeWire camera: `source` is its node.name
};

// The list: the command line's sources in their order, then the nodes that
// capture video (never metadata or output-only nodes), infrared ones last.
// A node also named on the command line is listed once, as named there;
// nodes of one name have their device path added to it. A PipeWire camera
// is listed after the nodes, by its description, unless it reads a node
// that is listed already.
std::vector<CameraChoice> CameraChoices(const std::vector<std::string>& commandLine,
                                        const std::vector<VideoNode>& nodes);

// The item to show at opening: the one remembered, when it is present;
// otherwise the first that is not infrared (the first of all when every one
// is); -1 for an empty list.
int DefaultCamera(const std::vector<CameraChoice>& choices, const std::string& remembered);

// The index of `identity` in `choices`; -1 when it is not there.
int FindCamera(const std::vector<CameraChoice>& choices, const std::string& identity);
