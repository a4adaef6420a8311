#pragma once
// The main view: the engine canvas inside the main window.

#include <QWidget>

#include "app/shell/corvane_doc.h"
#include "app/shell/gx_event_handler.h"

class CCorvaneApp;
class DVJobData;

/// Hosts the engine window of the process-layer table, keeps it sized, passes its
/// engine events on and shows the open job's contours on it.
class CCorvaneView : public QWidget, public IGxEventHandler, public IDocumentView {
  Q_OBJECT

 public:
  CCorvaneView(CCorvaneApp& app, CCorvaneDoc& doc, QWidget* parent = nullptr);
  /// Deletes the engine window while its widget still exists.
  ~CCorvaneView() override;

  /// Creates the canvas the first time, then shows the open job (the framework runs
  /// it after start-up and after every open).
  void OnInitialUpdate();
  /// Draws the job's contours that have no engine entity yet and zooms to them.
  void RefreshJobDisplay();
  /// Contours of the images (normal mode) or of the free layer and blocks (block
  /// mode) drawn into the canvas; their number.
  int RedisplayImageDrills(DVJobData& job);
  int RedisplayAllDrills(DVJobData& job);

  // IGxEventHandler
  void OnMouseMove(GxEventHandle window, GxEventHandle drawing, GxEventHandle block, double x, double y, int i1,
                   int i2, int px, int py) override;
  void OnRButtonDown(GxEventHandle window, GxEventHandle drawing, GxEventHandle block, double x, double y, int i1,
                     int i2, int px, int py) override;
  // IDocumentView
  void OnJobCleared() override;

  bool CanvasReady() const { return m_bCanvasReady; }
  double LastCursorX() const { return m_fLastX; }
  double LastCursorY() const { return m_fLastY; }
  double TotalCutLength() const { return m_fTotalLength; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int DrawContour(const Handle(GxEntity)& object, bool countLength);

  CCorvaneApp& m_app;
  CCorvaneDoc& m_doc;
  bool m_bCanvasReady = false;
  bool m_bFirstUpdate = true;
  bool m_bSkipNextRedraw = false;
  double m_fLastX = 0.0;
  double m_fLastY = 0.0;
  double m_fTotalLength = 0.0;
};
