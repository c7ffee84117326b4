// The system's video nodes through libudev, each asked what it does with
// V4L2's capability query and, for capture nodes, which picture formats it
// offers.
#include <fcntl.h>
#include <libudev.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "camera/camera_devices.h"

namespace {

int Ioctl(int fd, unsigned long request, void* arg) {
  int result;
  do {
    result = ::ioctl(fd, request, arg);
  } while (result == -1 && errno == EINTR);
  return result;
}

bool IsGreyFormat(uint32_t format) {
  switch (format) {
    case V4L2_PIX_FMT_GREY:
    case V4L2_PIX_FMT_Y10:
    case V4L2_PIX_FMT_Y12:
    case V4L2_PIX_FMT_Y16:
    case V4L2_PIX_FMT_Y8I:
    case V4L2_PIX_FMT_Y12I:
    case V4L2_PIX_FMT_Z16:
      return true;
    default:
      return false;
  }
}

// Asks the open node what it does; false when it does not answer.
bool QueryNode(int fd, VideoNode& node) {
  v4l2_capability cap{};
  if (Ioctl(fd, VIDIOC_QUERYCAP, &cap) != 0) return false;
  node.capabilities = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  node.name = reinterpret_cast<const char*>(cap.card);
  node.driver = reinterpret_cast<const char*>(cap.driver);
  if (!(node.capabilities & V4L2_CAP_VIDEO_CAPTURE)) return true;
  bool any = false, allGrey = true;
  for (uint32_t i = 0;; ++i) {
    v4l2_fmtdesc format{};
    format.index = i;
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Ioctl(fd, VIDIOC_ENUM_FMT, &format) != 0) break;
    any = true;
    allGrey = allGrey && IsGreyFormat(format.pixelformat);
  }
  node.greyOnly = any && allGrey;
  return true;
}

std::string Property(udev_device* device, const char* key) {
  const char* value = udev_device_get_property_value(device, key);
  return value ? value : "";
}

// As udev's own /dev/v4l/by-id and by-path links name the node: the
// device's serial (or, without one, the port it is plugged into), its
// interface and the node's index within it. None of these change with the
// order in which cameras were plugged in.
std::string StableIdentity(udev_device* device) {
  std::string base = Property(device, "ID_SERIAL");
  if (base.empty()) base = Property(device, "ID_PATH");
  if (base.empty()) return "";
  const char* index = udev_device_get_sysattr_value(device, "index");
  return base + "-if" + Property(device, "ID_USB_INTERFACE_NUM") + "-index" + (index ? index : "0");
}

// The number of /dev/videoN, for listing in the system's order.
long NodeNumber(const std::string& path) {
  const std::size_t digits = path.find_last_not_of("0123456789");
  return digits + 1 < path.size() ? std::strtol(path.c_str() + digits + 1, nullptr, 10) : -1;
}

class UdevNodes : public VideoNodeSource {
 public:
  UdevNodes() : udev_(udev_new()) {
    if (!udev_) return;
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (!monitor_) return;
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "video4linux", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0) {
      udev_monitor_unref(monitor_);
      monitor_ = nullptr;
    }
  }
  ~UdevNodes() override {
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
  }
  UdevNodes(const UdevNodes&) = delete;
  UdevNodes& operator=(const UdevNodes&) = delete;

  std::vector<VideoNode> Nodes() override {
    std::vector<VideoNode> nodes;
    if (!udev_) return nodes;
    udev_enumerate* list = udev_enumerate_new(udev_);
    if (!list) return nodes;
    udev_enumerate_add_match_subsystem(list, "video4linux");
    udev_enumerate_scan_devices(list);
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(list)) {
      udev_device* device = udev_device_new_from_syspath(udev_, udev_list_entry_get_name(entry));
      if (!device) continue;
      const char* devnode = udev_device_get_devnode(device);
      if (devnode) {
        VideoNode node;
        node.path = devnode;
        node.identity = StableIdentity(device);
        // Opening a node does not start it: a camera in use by another
        // program still answers.
        const int fd = ::open(devnode, O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          if (QueryNode(fd, node)) nodes.push_back(node);
          ::close(fd);
        }
      }
      udev_device_unref(device);
    }
    udev_enumerate_unref(list);
    std::sort(nodes.begin(), nodes.end(),
              [](const VideoNode& a, const VideoNode& b) { return NodeNumber(a.path) < NodeNumber(b.path); });
    return nodes;
  }

  bool Changed() override {
    if (!monitor_) return false;
    bool changed = false;
    pollfd ready{udev_monitor_get_fd(monitor_), POLLIN, 0};
    while (::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN)) {
      udev_device* device = udev_monitor_receive_device(monitor_);
      if (!device) break;
      const char* action = udev_device_get_action(device);
      if (action && (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0)) changed = true;
      udev_device_unref(device);
    }
    return changed;
  }

 private:
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
};

}  // namespace

std::unique_ptr<VideoNodeSource> UdevVideoNodes() { return std::make_unique<UdevNodes>(); }
