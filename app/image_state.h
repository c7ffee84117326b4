#pragma once
// What the user is editing in the main window, as one value: the picture
// fitted to the screen, the photo as decoded and the steps that made the
// picture from it (which "Save" makes again at the photo's size), and
// where and at what size it is saved. The window holds one and shows it;
// the undo history keeps earlier ones.
//
// Copies share pixels, so a copy costs no image. Pixels already in a state
// are never changed in place, except the mosaic canvas during a stroke,
// which BeginStroke first gives buffers of its own (and the stroke's list
// of squares, which grows with it); that is what lets the history keep
// whole states cheaply.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <opencv2/core.hpp>
#include <string>
#include <utility>
#include <vector>

#include "app/edit_steps.h"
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

  bool HasPhoto() const { return m_matWorking.data != nullptr; }
  const cv::Mat& Working() const { return m_matWorking; }
  const cv::Mat& FilterBase() const { return m_matFilterBase; }
  cv::Size SaveSize() const { return {m_nOrigWidth, m_nOrigHeight}; }
  const std::string& Path() const { return m_strImagePath; }
  // The photo as decoded (or the camera's picture), before any fitting.
  const cv::Mat& Photo() const { return m_matPhoto; }
  // The steps since the photo arrived that made the picture.
  const EditSteps& Steps() const { return m_steps; }
  // What the opened file says besides its pixels; none for a camera picture.
  const PhotoMetadata& Metadata() const { return m_metadata; }
  // The "Filter:" list item that made the picture (0 is "None").
  int FilterIndex() const { return m_nFilterIndex; }
  // Which edit of the photo this is: new with every change the user makes,
  // the same through refits, saves and undo, so "saved" is a comparison.
  std::uint64_t EditId() const { return m_nEdit; }
  void MarkEdited();
  // The same picture, byte for byte, whatever edit made it.
  bool SamePicture(const ImageState& other) const;
  // The photo is the file at `path` from now on (after "Save As").
  void MoveTo(std::string path) { m_strImagePath = std::move(path); }

  // The size that fitting into `area` gives: scaled down, never up, keeping
  // the aspect ratio, at least one pixel across. Equal to the working size
  // when it fits already.
  cv::Size FittedSize(cv::Size area) const;
  // Scales the working image down to FittedSize(area). The save size stays.
  void FitTo(cv::Size area);
  // The working image as it is now becomes what filters start from.
  void MakeFilterBase();
  // New pixels from an edit the state knows nothing more of; the mosaic
  // brush's canvas is gone with the old ones. "Save" carries the change
  // over to the photo's size as it carries an effect's.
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
  // A copy for RenderForSave on another thread while this state goes on:
  // a stroke under way, which paints its squares and canvas in place, is
  // copied as it is now.
  ImageState ForRendering() const;
  // Changes with every change of what RenderForSave makes: the edit, and
  // the squares of a stroke under way.
  std::pair<std::uint64_t, std::size_t> RenderKey() const;

  // The mosaic brush: the pixelated copy of the picture with cells of
  // `cell` pixels, and a canvas that the strokes paint on, which is the
  // working image from then on.
  void StartMosaic(int cell);
  bool MosaicActive() const;
  // The brush is put away; the picture keeps its strokes.
  void EndMosaic();
  const cv::Mat& MosaicSource() const { return m_matMosaicSource; }
  // Before a stroke: the canvas gets pixels of its own, so that the state
  // before the stroke keeps its picture.
  void BeginStroke();
  // Paints the brush square `brush` of the mosaic onto the canvas.
  void PaintMosaic(const cv::Rect& brush);

  // The bytes of pixels this state holds, counting each buffer once; what
  // the history adds up. `other` states' buffers, when given, are not counted.
  std::size_t PixelBytesBeyond(const ImageState* other) const;

  // Equal pictures, bases, sizes, paths, list items and canvases, byte for
  // byte; the edit id is no content.
  bool operator==(const ImageState& other) const;
  bool operator!=(const ImageState& other) const { return !(*this == other); }

 private:
  // Every picture the state holds, its steps' too, for counting their buffers.
  std::vector<const cv::Mat*> Pictures() const;
  // Adds `step`; a filter's makes the steps before it moot.
  void AddStep(EditStep step);
  // New pixels for the picture, no step: the brush's canvas goes with the
  // old ones (a refit, a filter) or, with kKeeps, a mosaic brush in
  // use goes on painting on them (smoothing).
  enum class Canvas { kEnds, kKeeps };
  void SetWorking(cv::Mat image, Canvas canvas = Canvas::kEnds);

  std::string m_strImagePath;
  PhotoMetadata m_metadata;
  cv::Mat m_matPhoto;  // shared by every state of the photo, never changed
  EditSteps m_steps;
  cv::Mat m_matWorking;
  cv::Mat m_matFilterBase;
  cv::Mat m_matSeenLive;  // a camera picture at its live size; empty otherwise
  int m_nOrigWidth = 0;
  int m_nOrigHeight = 0;
  int m_nFilterIndex = 0;
  std::uint64_t m_nEdit = 0;
  cv::Mat m_matMosaicSource;
  cv::Mat m_matMosaicTiles;
  cv::Mat m_matMosaicPainted;
};
