#pragma once
// The main window: one photo at a time, its effects, and saving it.
#include <opencv2/core.hpp>
#include <string>

#include "camera/camera_dlg.h"
#include "imageio/photo_metadata.h"
#include "platform/dialog.h"
#include "platform/tooltip.h"

class COrlenaDlg : public CDialogEx {
 public:
  explicit COrlenaDlg(CWnd* pParent = nullptr);
  ~COrlenaDlg() override;

  // Handlers of the message map.
  void OnSmoothSkin();
  void OnOpen();
  void OnCamera();
  void OnFilterSelChange();
  void OnSave();
  void OnFaceSwap();
  void OnMosaic();
  void OnOilPaint();

  // Scales the working image down (never up) into the picture area and
  // sizes the picture control to it.
  void FitToPicture();

  // The filters: each reads the filter base and returns a new image.
  cv::Mat Lomo();
  cv::Mat Sketch();
  cv::Mat Nostalgic();
  cv::Mat ComicStrip();
  cv::Mat Cartoon();
  cv::Mat MagicMirror();
  cv::Mat Relief();
  cv::Mat Carving();
  cv::Mat Ghost();
  cv::Mat Dark();
  cv::Mat Punch();
  cv::Mat Neon();
  cv::Mat Light();
  cv::Mat OilPaint();

  // The mosaic brush, called by the image view for mouse events.
  static void OnMosaicMouse(int event, int x, int y, int flags, void* dialog);

  std::string m_hIcon;
  std::string m_strImagePath;
  // What the opened photo's file says besides its pixels; "Save" keeps it.
  PhotoMetadata m_metadata;
  CRect m_rcPicture;
  cv::Mat m_matWorking;
  cv::Mat m_matScaled;
  cv::Mat m_matFilterBase;
  int m_nOrigWidth = 0;
  int m_nOrigHeight = 0;
  CComboBox m_comboFilter;
  int m_nMosaicCell = 20;
  int m_nMosaicDrag = 0;
  cv::Mat m_matMosaicSource;
  cv::Mat m_matMosaicTiles;
  cv::Mat m_matMosaicPainted;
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

 private:
  // Shows the working image in the view.
  void ShowWorking();
  // True when a photo is open; tells the user otherwise.
  bool RequirePhoto();
  // Switches the mosaic brush off, as "Open" does.
  void EndMosaicBrush();
  // Makes `image` the working image, ending the brush whose canvas it replaces.
  void ReplaceWorking(cv::Mat image);
};

// The name of the main window's image view.
extern const char* const kMainViewName;
