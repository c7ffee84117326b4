/*
 * Makes a mosaic of the picture the brush was taken up on and paints it, square by square, on a
 * canvas that the state shows as its picture. BeginStroke must come before Paint.
 */
#include "app/mosaic_tool.h"

#include "effects/mosaic.h"

std::optional<MosaicTool> MosaicTool::For(const ImageState& state) {
  const std::optional<ImageState::Brush> brush = state.BrushInUse();
  if (!brush) return std::nullopt;
  MosaicTool tool;
  tool.m_brush = *brush;
  tool.m_source = state.RenderedAfter(brush->sourceSteps);
  fx::MakeMosaic(tool.m_source, tool.m_tiles, brush->cell);
  return tool;
}

bool MosaicTool::Serves(const ImageState& state) const {
  const std::optional<ImageState::Brush> brush = state.BrushInUse();
  return brush && brush->sourceSteps == m_brush.sourceSteps && brush->cell == m_brush.cell &&
         brush->fitted == m_brush.fitted;
}

void MosaicTool::BeginStroke(ImageState& state) {
  // The clone keeps cached renders unpainted. The state then shares the canvas's pixels, by which
  // Paint knows its own stroke.
  m_canvas = state.Working().clone();
  MosaicStroke stroke;
  stroke.cell = m_brush.cell;
  stroke.brushHalfWidth = fx::kMosaicBrushHalfWidth;
  stroke.paintedOn = m_source.size();
  stroke.sourceSteps = m_brush.sourceSteps;
  state.AddStroke(std::move(stroke), m_canvas);
}

void MosaicTool::Paint(ImageState& state, const cv::Rect& square) {
  if (m_canvas.data != state.Working().data) return;  // no stroke of this tool under way
  fx::PaintMosaic(m_canvas, m_tiles, square);
  state.AddSquare(square);
}
