#pragma once
// The main window: one photo at a time, its effects, undo, and saving it.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <opencv2/core.hpp>
#include <string>

#include "app/edit_history.h"
#include "app/image_state.h"
#include "app/mosaic_tool.h"
#include "app/opened_original.h"
#include "app/zoom.h"
#include "camera/camera_dlg.h"
#include "effect_table/effect_table.h"
#include "platform/crop_tool.h"
#include "platform/dialog.h"
#include "platform/image_view.h"
#include "platform/tooltip.h"

class COrlenaDlg : public CDialogEx {
 public:
  explicit COrlenaDlg(CWnd* pParent = nullptr);
  ~COrlenaDlg() override;

  // Handlers of the window's actions (main_window_actions.cpp).
  void OnSmoothSkin();
  // "Skin only": the same smoothing on the face's skin alone.
  void OnSmoothSkinOnly();
  void OnOpen();
  void OnCamera();
  void OnFilterSelChange();
  void OnSave();
  // Ctrl+Shift+S: the photo under a name the user chooses, which "Save"
  // writes to from then on.
  void OnSaveAs();
  void OnFaceSwap();
  void OnMosaic();
  void OnOilPaint();
  // The photo's shape (geometry_handlers.cpp): a quarter turn either way,
  // the mirror, and the crop tool over the picture, each made a step.
  void OnRotateLeft();
  void OnRotateRight();
  void OnFlip();
  void OnCrop();
  void OnUndo();
  void OnRedo();
  // The zoom (zoom_handlers.cpp): fitted, 100 %, 200 %, a rung up or down.
  void OnZoomFit();
  void OnZoom100();
  void OnZoom200();
  void OnZoomIn();
  void OnZoomOut();

  // Opens the photo at `path` as "Open" does once a file is chosen: the
  // photo on screen stays, with a message, when it cannot be opened. True
  // when the new photo is on screen.
  bool OpenPhoto(const std::string& path);

  // Scales the working image down (never up) into the picture area and
  // sizes the picture control to it. Showing it is ShowState's part.
  void FitToPicture();

  // Oil painting of the filter base at the slider's brush size.
  cv::Mat OilPaint();
  fx::EffectArgs OilPaintArgs();

  // What is being edited, and the steps that led to it.
  const ImageState& State() const { return m_state; }
  const EditHistory& History() const { return m_history; }
  // The crop tool over the picture, shown by "Crop" (tests set its frame).
  CropTool& Crop() { return m_crop; }
  // The mosaic brush's tool while the brush is in use; null otherwise.
  const MosaicTool* Mosaic() const { return m_mosaic ? &*m_mosaic : nullptr; }
  // The view in the picture area, "myshowWnd".
  const ImageView& View() const { return m_view; }
  const Zoom& CurrentZoom() const { return m_zoom; }
  // Where the view stands over the photo at the zoom.
  ZoomedView ViewGeometry() const;
  // Whether the view shows the photo made at its own size (once the
  // background render for the state is in), not the fitted picture enlarged.
  bool ShowsFullSize() const { return m_bShowsFullSize; }
  // A resize's refit is on the way: the picture shown is the previous one, scaled.
  bool Refitting() const { return m_bRefitting; }
  // Puts `state` on screen as the photo being edited, with no history
  // before it (a test's starting point).
  void SetState(ImageState state);

  // Runs an effect; tests put a failing one in its place.
  using EffectRunner = std::function<cv::Mat(const fx::Effect&, const cv::Mat&, const fx::EffectArgs&)>;
  void SetEffectRunner(EffectRunner runner) { m_runEffect = std::move(runner); }

  std::string m_hIcon;
  CRect m_rcPicture;
  CComboBox m_comboFilter;
  int m_nMosaicDrag = 0;
  cv::Point m_ptMosaicLast;  // where the stroke's last event was
  CToolTipCtrl m_toolTip;
  CStatic m_picture;
  CameraDlg m_cameraDlg;
  CSliderCtrl m_sliderBrush;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnInitDialog() override;
  void OnSize(UINT nType, int cx, int cy) override;
  bool OnCommand(int id, UINT notification) override;
  void OnDestroy() override;
  // Escape, "Exit" and the close box: the program ends, once unsaved
  // changes were saved or given up.
  void OnCancel() override;
  std::function<void()> PrepareRollback() override;
  // A photo dragged from a file manager: the first of them opens as "Open".
  void OnDropFiles(const std::vector<std::string>& paths) override;

 private:
  // Shows the working image in the view.
  void ShowWorking();
  // Whether the picture is fitted to the picture area before it is shown:
  // a new photo, a face swap, a resize and a state brought back are; the
  // result of smoothing, a filter, oil painting or the brush is shown as the
  // effect made it (after a Save it keeps the save size).
  enum class Fit { kNo, kYes };
  // The one way from the state to the screen, after anything changed it:
  // the picture fitted when asked, the mosaic brush on exactly while there
  // is a canvas to paint, and the view showing the picture.
  void ShowState(Fit fit = Fit::kNo);
  // The picture fitted to a picture area of a new size: its renders made
  // in the background, the previous picture shown scaled meanwhile, then
  // shown; a resize that goes on meanwhile asks for its own once they are.
  void RefitInBackground();
  // A state put back (undo, redo, a failed handler) or set: no stroke goes
  // on across it, the filter list shows the item that made it, and it is
  // shown.
  void Restore(ImageState state);
  // The "Filter:" list shows the item that made the state's picture.
  void ShowFilterOfState();
  // A new photo (opened, or the camera's) replaces the one being edited,
  // with a history of its own, fitted and shown.
  void StartPhoto(ImageState state);
  // "Open" and a dropped photo: the photo at `path` (none when the dialog
  // was cancelled) replaces the one being edited, and the mosaic brush is
  // put away either way.
  void ReplacePhoto(const std::string& path);
  // "Save": the opened file, or a file the user names for a camera picture;
  // true when it was written.
  bool SavePhoto();
  // The photo at its save size into `path`, with its metadata; or, for a
  // positive `longSide` (Save As), scaled to that longest side.
  bool WritePhoto(const std::string& path, int longSide = 0);
  // The edit rendered at the photo's size and written to `path` off the
  // window's thread, with a bar and "Cancel" should it take long; `error`
  // says why it failed, `dropped` what metadata could not go in.
  enum class Written { kYes, kCancelled, kFailed };
  Written RenderAndWrite(const std::string& path, const PhotoMetadata& metadata, std::string* error,
                         std::string* dropped, int longSide = 0);
  bool SaveCameraPicture();
  // True when the picture is not what was last opened or saved.
  bool HasUnsavedChanges() const;
  // Before the photo goes (another photo, the end of the program): with
  // unsaved changes, asks whether to save them, discard them or cancel.
  // True when the action may go on.
  bool AskBeforeLosingChanges();
  // True when a photo is open; tells the user otherwise.
  bool RequirePhoto();
  // One step the user can undo: `change` turns a copy of the state into
  // the next one, which then replaces it and is shown.
  void Change(const std::function<void(ImageState&)>& change, Fit fit = Fit::kNo);
  // The mouse brush is on exactly while the state has a canvas to paint.
  void UpdateMosaicBrush();
  void OnMosaicStroke(StrokeEvent event, int viewX, int viewY);
  // The zoom becomes `zoom`, keeping the photo's point under `anchor` (in
  // shown pixels) where it is, and is named over the picture.
  void SetZoom(Zoom zoom, cv::Point anchor);
  void SetZoom(Zoom zoom);  // about the view's middle
  void PanBy(int dx, int dy);
  // Screen pixels per photo pixel at the fit.
  double FitScale() const;
  // The zoomed view of the state: the full-size render once it is made
  // for the state, the fitted picture enlarged until then.
  void ShowZoomed();
  // Renders `wanted` of the photo as "Save" writes it, in the background.
  void RenderFullSize(const cv::Rect& wanted);
  // Back to the fit for a new photo, no render kept.
  void ResetZoom();
  cv::Mat RunEffect(fx::EffectName name, const cv::Mat& input, const fx::EffectArgs& args = {});
  // A turn, the mirror or a crop (`args.rect`) made a step.
  void ChangeShape(fx::EffectName name, const fx::EffectArgs& args = {});
  // The crop frame follows the view's zoom and pan.
  void UpdateCropTool();

  ImageState m_state;
  EditHistory m_history;
  std::optional<MosaicTool> m_mosaic;  // the tool of m_state's brush
  // What is on disk, which undo and a failed handler leave as it is.
  OpenedOriginal m_original;
  // The opened photo's pixels as decoded where they hold more than its
  // colour (16 bits, grey, alpha), and its alpha plane: "Save" puts them
  // back, the view shows the alpha. Empty for a camera picture.
  cv::Mat m_photoSamples;
  cv::Mat m_photoAlpha;
  mutable cv::Mat m_shapedAlpha;  // m_photoAlpha turned and cropped as the photo is now
  mutable std::uint64_t m_nAlphaShape = 0;  // the last geometric step m_shapedAlpha followed
  mutable const uchar* m_shapedAlphaOf = nullptr;  // the alpha it was made from
  mutable cv::Mat m_scaledAlpha;  // the last size AlphaFor made, kept for the next picture
  // The photo's alpha at `size`, that of a picture of the whole photo;
  // empty when it has none.
  cv::Mat AlphaFor(cv::Size size) const;
  std::uint64_t m_nSavedEdit = 0;  // the edit last opened or saved; 0 for none
  EffectRunner m_runEffect;
  ImageView m_view;
  CropTool m_crop;

  Zoom m_zoom = Zoom::Fit();
  cv::Point m_ptPan;  // the view's top left in the zoomed photo
  // What the zoom shows of the state as "Save" writes it, made off the
  // window's thread (the part in view and a margin for panning, or all of
  // it), and which state it is of; a failed render keeps its key and no
  // pixels, so that it is not tried again and again.
  struct FullRender {
    std::pair<std::uint64_t, std::size_t> key;
    RenderedPart part;
    bool failed = false;
  };
  FullRender m_fullRender;
  bool m_bRendering = false;
  std::pair<std::uint64_t, std::size_t> m_renderingKey;
  cv::Rect m_renderingPart;
  // Tells a render under way that its state is gone.
  std::shared_ptr<std::atomic<std::uint64_t>> m_renderWanted = std::make_shared<std::atomic<std::uint64_t>>(0);
  bool m_bShowsFullSize = false;
  bool m_bRefitting = false;  // a refit's renders are on the way
};
