#pragma once
// The mosaic brush while it is in use: the pixelated copy of the picture it
// was taken up on, and the canvas its strokes paint, which is the picture
// the window shows meanwhile. The state keeps only the brush as data
// (ImageState::Brush) and the strokes as steps; the tool is made again
// from those after undo, redo or a rollback.
#include <opencv2/core.hpp>
#include <optional>

#include "app/image_state.h"

class MosaicTool {
 public:
  // The tool for the brush `state` has in use; none when it has none.
  static std::optional<MosaicTool> For(const ImageState& state);

  // The picture the brush was taken up on, and its mosaic.
  const cv::Mat& Source() const { return m_source; }
  const cv::Mat& Tiles() const { return m_tiles; }
  // Whether this is the tool of the brush `state` has in use.
  bool Serves(const ImageState& state) const;

  // A stroke begins on `state`: its step, and a canvas of its own, which
  // is the state's picture until the stroke ends.
  void BeginStroke(ImageState& state);
  // Paints `square` (in the picture's pixels) of the mosaic onto the
  // canvas, and adds it to the stroke.
  void Paint(ImageState& state, const cv::Rect& square);

 private:
  ImageState::Brush m_brush;
  cv::Mat m_source;
  cv::Mat m_tiles;
  cv::Mat m_canvas;
};
