#pragma once
// Job tools without a canvas for the geometry tests: the selection is a list the test
// sets, every contour is usable unless the test hides it, and log lines are kept.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/cam/cam_services.h"
#include "app/camfiles/job_data.h"
#include "app/editing/editor.h"
#include "app/editing/job_tools.h"

namespace tools_test {

struct TToolBench {
  TToolBench() {
    tools.pJob = &job;
    tools.pLayers = &layers;
    tools.pEditor = &editor;
    tools.selection = [this] { return selected; };
    tools.usable = [this](const DVDrill& d) { return d.m_seqVertex.Length() >= 2 && !hidden.count(&d); };
    tools.logInfo = [this](const std::string& t) { log.push_back("I " + t); };
    tools.logWarning = [this](const std::string& t) { log.push_back("W " + t); };
    tools.notice = [this](const std::string& t, int) { notices.push_back(t); };
  }

  /// A contour of straight vertices on Layer1 in the current image layer.
  Handle(DVDrill) Add(std::initializer_list<TPoint2d> points, int layerId = 8) {
    Handle(DVDrill) d = new DVDrill();
    for (const TPoint2d& p : points) d->AddLineVertex(p);
    d->m_nLayerId = layerId;
    AttachDrillToLayer(d, *job.GetCurrentImage()->GetCurrentLayer());
    return d;
  }
  bool Logged(const std::string& text) const {
    for (const std::string& line : log)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  DVJobData job;
  CDefaultAppLayerTable layers;
  DVEditor editor{job, layers, [] { return GxEngineHandle(nullptr); }};
  TJobTools tools;
  std::vector<Handle(DVDrill)> selected;
  std::set<const DVDrill*> hidden;
  std::vector<std::string> log;
  std::vector<std::string> notices;
};

inline std::vector<TPoint2d> Points(const DVDrill& d) {
  std::vector<TPoint2d> out;
  for (const DVPolyVertex& v : d.m_seqVertex) out.push_back(v.pt);
  return out;
}

}  // namespace tools_test
