#pragma once
// What the user is editing in the main window, as one value: the photo as
// decoded, the steps that make the picture from it, the size the picture
// is fitted to, and where and at what size it is saved. The window holds
// one and shows it; the undo history keeps its steps, not its pictures.
//
// The pictures a state shows are renders of its steps (RenderSteps),
// shared with the photo's render cache, and are never changed in place,
// except the mosaic canvas during a stroke, which the brush's tool gives
// pixels of its own first (and the stroke's squares, which grow with it).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/edit_steps.h"
#include "app/region_render.h"
#include "app/render_cache.h"
#include "imageio/photo_metadata.h"

class ImageState {
 public:
  // A photo read from `path`: its decoded size is the save size for good,
  // and "Save" puts `metadata` back into the file.
  static ImageState Opened(cv::Mat photo, std::string path, PhotoMetadata metadata = {});
  // A still picture from the camera, fitted to `area`: no file yet; it is
  // saved at the camera's own size. `seenLive` is the picture scaled as the
  // camera window scaled its live picture: the "Filter:" list's filters run
  // on it, at the scale the live filter was seen at, and are carried to the
  // fitted picture and to the camera's size from there. Empty: they run on
  // the fitted picture, as for an opened photo.
  static ImageState FromCamera(cv::Mat picture, cv::Size area, cv::Mat seenLive = {});

  // What the render cache of a photo may hold: two renders at the photo's
  // size (the 100 % view's, which Save finds, and one more on the way) and
  // the screen-size ones undo goes back to.
  static std::size_t RenderBudget(cv::Size photo) { return 2 * std::size_t(photo.area()) * 3 + (std::size_t{96} << 20); }

  bool HasPhoto() const { return m_matWorking.data != nullptr; }
  const cv::Mat& Working() const { return m_matWorking; }
  const cv::Mat& FilterBase() const { return m_matFilterBase; }
  // The photo's own size, as its turns and crops left it: what "Save" writes.
  cv::Size SaveSize() const;
  const std::string& Path() const { return m_strImagePath; }
  // The photo as decoded (or the camera's picture), before any fitting.
  const cv::Mat& Photo() const { return m_source->photo; }
  // The steps since the photo arrived that made the picture.
  const EditSteps& Steps() const { return m_steps; }
  // The mosaic brush as data: the steps its mosaic was made after, its
  // cell and the fit it was taken up at; the mosaic is made again from them.
  struct Brush {
    std::size_t sourceSteps = 0;
    int cell = 0;
    cv::Size fitted;
  };
  // The brush in use; none when it is put away.
  std::optional<Brush> BrushInUse() const;
  // The same photo with the first `count` of `steps` (a list this state's
  // steps are a part of, or the other way round), at this state's fit,
  // as edit `editId`, with `brush` taken up again if it was taken up at
  // this fit: what undo and redo bring back.
  ImageState AtSteps(const EditSteps& steps, std::size_t count, std::uint64_t editId,
                     const std::optional<Brush>& brush) const;
  // What the opened file says besides its pixels; none for a camera picture.
  const PhotoMetadata& Metadata() const { return m_metadata; }
  // The "Filter:" list item that made the picture (0 is "None"), as the
  // last step that chose one says.
  int FilterIndex() const;
  // Which edit of the photo this is: new with every change the user makes,
  // the same through refits, saves and undo, so "saved" is a comparison.
  std::uint64_t EditId() const { return m_nEdit; }
  void MarkEdited();
  // The same picture, byte for byte, whatever edit made it.
  bool SamePicture(const ImageState& other) const;
  // The photo is the file at `path` from now on (after "Save As").
  void MoveTo(std::string path) { m_strImagePath = std::move(path); }

  // The size that fitting the photo into `area` gives: scaled down, never
  // up, keeping the aspect ratio, at least one pixel across. The photo's
  // own size when it fits already.
  cv::Size FittedSize(cv::Size area) const;
  // The picture made again from the photo at FittedSize(area), larger or
  // smaller than before; the mosaic brush is put away when the size
  // changes. The save size stays.
  void FitTo(cv::Size area);
  // A turn, the mirror or a crop (`row` a FullSize::Geometric row of the
  // table, a crop's rectangle in `args.rect`, in SaveSize()'s pixels): a
  // step that gives the photo its new shape, fitted again into the area
  // last fitted to; the mosaic brush is put away. A crop that is not
  // inside the photo throws fx::EffectRefused, the state left as it was.
  void ApplyGeometry(const fx::Effect& row, const fx::EffectArgs& args = {});
  // New pixels from an edit the state knows nothing more of (a test's);
  // the mosaic brush is put away. Other sizes carry the change over as
  // they carry an effect's.
  void ReplaceWorking(cv::Mat image);
  // What a filter of the "Filter:" list runs on: the filter base, or a
  // camera picture at its live size where the filter's look depends on the
  // scale (it is carried over, not run on the photo).
  const cv::Mat& FilterInput(const fx::Effect& filter) const;
  // A choice in the "Filter:" list: the result of `filter`, which ran on
  // FilterInput(*filter) and is brought to the filter base's size, or the
  // filter base for "None" (index 0, no filter).
  void ApplyFilter(int index, const fx::Effect* filter, cv::Mat result, const fx::EffectArgs& args = {});
  // The result of `effect` run with `args` on what its row says it starts
  // from: a filter's replaces the picture (as oil painting's does); another
  // effect's is new pixels for the same picture, which a mosaic brush in
  // use goes on painting on.
  void ApplyEffect(const fx::Effect& effect, const fx::EffectArgs& args, cv::Mat result);
  // What `effect` runs on: the filter base or the picture, as its row says.
  const cv::Mat& InputOf(const fx::Effect& effect) const {
    return effect.input == fx::EffectInput::FilterBase ? m_matFilterBase : m_matWorking;
  }
  // The picture as "Save" writes it: the steps made again on the photo at
  // its own size, then at the save size. `cancelled` is asked between steps
  // (RenderCancelled). Leaves the state as it is.
  cv::Mat RenderForSave(const std::function<bool()>& cancelled = {}) const;
  // The part `region` of RenderForSave (or more of it: all of it when a
  // step can only be made whole), made without the rest where the steps
  // allow. `cancelled` as for RenderForSave.
  RenderedPart RenderPartForSave(const cv::Rect& region, const std::function<bool()>& cancelled = {}) const;
  // The steps rendered at `size`, the looks of carried rows as the fitted
  // picture shows them; the fitted size gives Working().
  cv::Mat RenderAt(cv::Size size, const std::function<bool()>& cancelled = {}) const;
  // The renders of this photo kept for reuse.
  const RenderCache& Renders() const { return *m_cache; }
  // A copy for RenderForSave on another thread while this state goes on:
  // a stroke under way, which paints its squares and canvas in place, is
  // copied as it is now.
  ImageState ForRendering() const;
  // Changes with every change of what RenderForSave makes: the edit, and
  // the squares of a stroke under way.
  std::pair<std::uint64_t, std::size_t> RenderKey() const;

  // The mosaic brush as data: taken up on the picture as it is now, with
  // cells of `cell` pixels; the images it paints with are its tool's
  // (MosaicTool), made from this.
  void TakeUpBrush(int cell);
  bool MosaicActive() const { return m_brush.has_value(); }
  // The brush is put away; the picture keeps its strokes.
  void EndMosaic() { m_brush.reset(); }
  // The fitted picture after the first `count` steps (what a brush was
  // taken up on).
  cv::Mat RenderedAfter(std::size_t count) const;
  // A stroke begins: its step, with `canvas` as the picture, which the
  // brush's tool paints in place until the stroke ends.
  void AddStroke(MosaicStroke stroke, cv::Mat canvas);
  // A square the stroke under way painted, in the picture's pixels.
  void AddSquare(const cv::Rect& square);

  // Equal pictures and bases, byte for byte, sizes, paths, list items and
  // brushes; the edit id is no content.
  bool operator==(const ImageState& other) const;
  bool operator!=(const ImageState& other) const { return !(*this == other); }

 private:
  // Adds `step`, whose render at the fit is the working image from now
  // on; a filter's makes the steps before it moot.
  void AddStep(EditStep step);
  // The working image and filter base rendered again at the fit.
  void Rerender();
  // The fit after the photo changed shape from `before`: into the area
  // last fitted to, or at the scale of the fit so far without one.
  void Refit(cv::Size before);
  // New pixels for the picture, no step: the brush is put away with the
  // old ones (a filter) or, with kKeeps, a mosaic brush in use goes on
  // painting on them (smoothing).
  enum class Canvas { kEnds, kKeeps };
  void SetWorking(cv::Mat image, Canvas canvas = Canvas::kEnds);

  std::string m_strImagePath;
  PhotoMetadata m_metadata;
  // Shared by every state of the photo, never changed.
  std::shared_ptr<const PhotoSource> m_source = std::make_shared<PhotoSource>();
  std::shared_ptr<RenderCache> m_cache = std::make_shared<RenderCache>(RenderBudget({}));
  EditSteps m_steps;
  cv::Size m_fitted;  // the working image's size, where looks are judged
  cv::Mat m_matWorking;
  cv::Mat m_matFilterBase;
  cv::Mat m_matSeenLive;  // a camera picture as seen live, moved as the photo was
  cv::Size m_area;        // what the picture was last fitted into
  int m_nOrigWidth = 0;
  int m_nOrigHeight = 0;
  std::uint64_t m_nEdit = 0;
  std::optional<Brush> m_brush;
};
