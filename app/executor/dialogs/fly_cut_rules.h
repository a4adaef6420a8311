#pragma once
// The rules of the fly-cutting parameter dialog (615) and its pages without a window:
// which tabs the controller allows, the one-dimensional page's values and their apply,
// the advanced page's values, and the unlock by the settings password (and, for the
// advanced page, user right 310).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/cam/drill.h"

class CParaStore;
class DVCutter;
class XIMCC;

/// The values of the one-dimensional page (493), FlyCutPara.ini [PLATFLY].
struct TFlyPageValues {
    int UseOnTheFly = 0, UseSpotMoveFly = 0, BlockMoveOrderXOrYPrior = 0, UseTurnCnt = 0;
    int UseFlyCutCount = 0, FlyCutCount = 0, FlyCutCountToLayerPara = 0, DynamicCutMode = 0;
    int GalvoFollowTimeUs = 0, EnhancedFly = 0;
    double FlyDist = 0, FlySegDrillTimeRestNew = 0, FlyProcVelMaxX = 0, FlyProcVelMaxY = 0;
    double FlyJumpVelX = 0, FlyJumpVelY = 0;
};

/// The values of the advanced page (648).
struct TFlyAdvanceValues {
    double MainBowBandLen = 0, MinorBowBandLen = 0, FlyVelCompThreshold = 0, FlyVelCompFactor = 0;
    double FlyAccVelAreaDistX = 0, FlyDecVelAreaDistX = 0, FlyAccVelAreaDistY = 0, FlyDecVelAreaDistY = 0;
};

/// What an unlock asks of the operator and the program.
struct TUnlockServices {
    /// The password prompt (476): the entered text, or nothing when cancelled.
    std::function<std::optional<std::string>()> askPassword;
    /// The current user's right.
    std::function<bool(int right)> hasRight;
    /// The application's board-capability flag and board text (enhanced fly needs the FPGA).
    std::function<bool()> boardCapable;
    std::string boardText;
    /// The executor of the two-dimensional page's data planning and hand-over (may be null).
    DVCutter* cutter = nullptr;
    /// The two-dimensional page's exchange files: a file chosen by the operator (save or
    /// open; empty when cancelled), the drawing saved to or opened from it, and the
    /// layer parameters read again after an import.
    std::function<std::string(bool save)> chooseFile;
    std::function<bool(const std::string& path)> saveDrawing;
    std::function<bool(const std::string& path)> openDrawing;
    std::function<void()> reloadLayerParameters;
    /// The application's current layer parameters (the records of LayerPara.ini as the
    /// operator has them now) handed to the executor, whose ready data and planning
    /// read the pass counts and layer records there.
    std::function<void()> applyLayerParameters;
    /// The page's trace: the drawing's selected contours to follow, walked in engine order
    /// until stopped answers true. Empty: nothing is traced (the frame still runs).
    std::function<std::vector<Handle(DVDrill)>(const std::function<bool()>& stopped)> traceDrills;
    /// The page's ready data: the drawing's selection marked for cutting (then unselected
    /// and redrawn) and the drills to cut of every layer. Empty: the executor collects
    /// them from its blocks or the document's.
    std::function<std::vector<Handle(DVDrill)>()> readyDrills;
    /// The import's view steps: its state reset before the drawing opens, and its 13
    /// layer parameter panes shown again once the layer parameters are read.
    std::function<void()> resetView;
    std::function<void()> refreshLayerPanes;
};

class CFlyCutRules {
public:
    static constexpr int kAdvanceRight = 310;
    /// The default of the fly pages' password setting (ProcessPanel.ini [SETTINGS]
    /// FlyParaPassword).
    static constexpr const char* kDefaultPassword = "mop947";

    CFlyCutRules(CParaStore& settings, XIMCC* mcc);

    /// Both tabs when the controller's "VER" reply names the two-dimensional board
    /// ("5-S]") or cannot be read; else only the first, and FlyCutType is forced to 0.
    bool TwoTabs() const { return m_twoTabs; }
    std::string TabName(int tab) const;

    TFlyPageValues page;
    TFlyAdvanceValues advance;
    int flyCutType = 0;

    void LoadPage();
    void LoadAdvance();
    /// The page's apply: values into the settings and FlyCutPara.ini saved; true when
    /// the file was written. embedded: the page sits in the container, whose check
    /// owns UseOnTheFly.
    bool ApplyPage(bool embedded);
    bool ApplyAdvance();
    /// The container's apply: with two tabs also UseOnTheFly, FlyCutType and PrefDev.ini.
    bool ApplyContainer(int useOnTheFly);

    enum class Unlock { Unlocked, WrongPassword, NoRight, Cancelled };
    Unlock TryUnlock(const TUnlockServices& services, bool advancePage) const;
    /// The message of an unlock result and how long it stays (ms); empty when none.
    std::string UnlockMessage(Unlock result, int* timeoutMs) const;
    std::string SavedMessage() const;
    std::string SaveFailedMessage() const;

    /// The enhanced-fly switch (2089) turned on or off: the controller lines it sends and
    /// whether the switch stays as asked; message: what the operator is told (or empty).
    bool ToggleEnhancedFly(bool on, const TUnlockServices& services, std::string* message);

    /// The fly pages' password from the program folder's ProcessPanel.ini.
    static std::string LoadPassword();
    int Language() const;

private:
    CParaStore& m_settings;
    XIMCC* m_mcc = nullptr;
    bool m_twoTabs = false;
};
