// The cameras PipeWire offers, from its registry: a thread of PipeWire's
// own keeps the list as nodes come and go, and the window reads it at its
// ticks without ever waiting on the service.
#include <pipewire/pipewire.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "camera/camera_devices.h"
#include "camera/camera_share.h"

namespace {

std::string Property(const spa_dict* props, const char* key) {
  const char* value = props ? spa_dict_lookup(props, key) : nullptr;
  return value ? value : "";
}

// The /dev node a PipeWire camera reads, when it is a V4L2 one: its
// object.path is "v4l2:/dev/video0".
std::string V4l2Path(const spa_dict* props) {
  const std::string direct = Property(props, "api.v4l2.path");
  if (!direct.empty()) return direct;
  const std::string object = Property(props, PW_KEY_OBJECT_PATH);
  const std::string prefix = "v4l2:";
  return object.compare(0, prefix.size(), prefix) == 0 ? object.substr(prefix.size()) : "";
}

class PipeWireNodes : public VideoNodeSource {
 public:
  explicit PipeWireNodes(std::string ownNode) : ownNode_(std::move(ownNode)) {
    pw_init(nullptr, nullptr);
    loop_ = pw_thread_loop_new("orlena-cameras", nullptr);
    if (!loop_) return;
    context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
    if (!context_ || pw_thread_loop_start(loop_) != 0) return;
    pw_thread_loop_lock(loop_);
    // Fails at once when no PipeWire runs: the list stays empty.
    core_ = pw_context_connect(context_, nullptr, 0);
    if (core_) {
      static const pw_core_events coreEvents = [] {
        pw_core_events e{};
        e.version = PW_VERSION_CORE_EVENTS;
        e.done = &PipeWireNodes::OnDone;
        e.error = &PipeWireNodes::OnError;
        return e;
      }();
      pw_core_add_listener(core_, &coreListener_, &coreEvents, this);
      registry_ = pw_core_get_registry(core_, PW_VERSION_REGISTRY, 0);
      static const pw_registry_events registryEvents = [] {
        pw_registry_events e{};
        e.version = PW_VERSION_REGISTRY_EVENTS;
        e.global = &PipeWireNodes::OnGlobal;
        e.global_remove = &PipeWireNodes::OnGlobalRemove;
        return e;
      }();
      pw_registry_add_listener(registry_, &registryListener_, &registryEvents, this);
      // The nodes present now are all announced before this round trip
      // returns; a service that does not answer within a second is given up
      // on for the opening, and its nodes show when they come.
      syncSeq_ = pw_core_sync(core_, PW_ID_CORE, 0);
      while (!synced_ && !failed_)
        if (pw_thread_loop_timed_wait(loop_, 1) != 0) break;
    }
    pw_thread_loop_unlock(loop_);
  }

  ~PipeWireNodes() override {
    if (loop_) pw_thread_loop_stop(loop_);
    if (registry_) {
      spa_hook_remove(&registryListener_);
      pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
    }
    if (core_) {
      spa_hook_remove(&coreListener_);
      pw_core_disconnect(core_);
    }
    if (context_) pw_context_destroy(context_);
    if (loop_) pw_thread_loop_destroy(loop_);
    pw_deinit();
  }
  PipeWireNodes(const PipeWireNodes&) = delete;
  PipeWireNodes& operator=(const PipeWireNodes&) = delete;

  std::vector<VideoNode> Nodes() override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<VideoNode> nodes;
    for (const auto& [id, node] : cameras_) nodes.push_back(node);
    return nodes;
  }

  bool Changed() override { return changed_.exchange(false); }

 private:
  static void OnDone(void* data, uint32_t id, int seq) {
    auto* self = static_cast<PipeWireNodes*>(data);
    if (id != PW_ID_CORE || seq != self->syncSeq_) return;
    self->synced_ = true;
    pw_thread_loop_signal(self->loop_, false);
  }

  // The service went away (or refused us): its cameras go with it.
  static void OnError(void* data, uint32_t id, int, int res, const char*) {
    auto* self = static_cast<PipeWireNodes*>(data);
    if (id != PW_ID_CORE || res != -EPIPE) return;
    self->failed_ = true;
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      if (!self->cameras_.empty()) self->changed_ = true;
      self->cameras_.clear();
    }
    pw_thread_loop_signal(self->loop_, false);
  }

  static void OnGlobal(void* data, uint32_t id, uint32_t, const char* type, uint32_t, const spa_dict* props) {
    auto* self = static_cast<PipeWireNodes*>(data);
    if (std::strcmp(type, PW_TYPE_INTERFACE_Node) != 0) return;
    if (Property(props, PW_KEY_MEDIA_CLASS) != "Video/Source" || Property(props, PW_KEY_MEDIA_ROLE) != "Camera")
      return;
    VideoNode node;
    node.pipewireNode = Property(props, PW_KEY_NODE_NAME);
    if (node.pipewireNode.empty() || node.pipewireNode == self->ownNode_) return;
    node.name = Property(props, PW_KEY_NODE_DESCRIPTION);
    if (node.name.empty()) node.name = Property(props, PW_KEY_NODE_NICK);
    node.path = V4l2Path(props);
    node.identity = "pipewire:" + node.pipewireNode;
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->cameras_[id] = node;
    self->changed_ = true;
  }

  static void OnGlobalRemove(void* data, uint32_t id) {
    auto* self = static_cast<PipeWireNodes*>(data);
    std::lock_guard<std::mutex> lock(self->mutex_);
    if (self->cameras_.erase(id) > 0) self->changed_ = true;
  }

  const std::string ownNode_;
  pw_thread_loop* loop_ = nullptr;
  pw_context* context_ = nullptr;
  pw_core* core_ = nullptr;
  pw_registry* registry_ = nullptr;
  spa_hook coreListener_{};
  spa_hook registryListener_{};
  int syncSeq_ = 0;
  bool synced_ = false;  // written and read under the loop's lock
  bool failed_ = false;
  std::mutex mutex_;
  std::map<uint32_t, VideoNode> cameras_;  // by global id
  std::atomic<bool> changed_{false};
};

// udev's nodes, then PipeWire's cameras; CameraChoices lists a camera that
// both offer once.
class BothSources : public VideoNodeSource {
 public:
  BothSources(std::unique_ptr<VideoNodeSource> a, std::unique_ptr<VideoNodeSource> b)
      : a_(std::move(a)), b_(std::move(b)) {}
  std::vector<VideoNode> Nodes() override {
    std::vector<VideoNode> nodes = a_->Nodes();
    std::vector<VideoNode> more = b_->Nodes();
    nodes.insert(nodes.end(), more.begin(), more.end());
    return nodes;
  }
  bool Changed() override {
    const bool a = a_->Changed();
    const bool b = b_->Changed();
    return a || b;
  }

 private:
  std::unique_ptr<VideoNodeSource> a_, b_;
};

}  // namespace

std::unique_ptr<VideoNodeSource> PipeWireCameraNodes(const std::string& ownNode) {
  return std::make_unique<PipeWireNodes>(ownNode);
}

std::unique_ptr<VideoNodeSource> SystemVideoNodes() {
  return std::make_unique<BothSources>(UdevVideoNodes(), PipeWireCameraNodes(kSharedCameraNodeName));
}
