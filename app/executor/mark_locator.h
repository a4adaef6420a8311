#pragma once
// What the executor reads of the mark locator: whether a platform's panel is located,
// the transforms found for the platform, its modules and the scan heads, and the
// locator's own mappings. The vision side implements it; without one nothing is
// located and every point maps onto itself.

#include <vector>

#include "app/cam/cam_types.h"

class CProjection;

/// One located module of the module table in use.
struct TLocatedModule {
    int module = 0;                       ///< the module number the drills carry
    TPoint2d reference;                   ///< the module's reference point
    const CProjection* head1 = nullptr;   ///< its transform for head 1 on the current platform
    const CProjection* head2 = nullptr;   ///< its transform for head 2 on the current platform
    bool head2Located = false;
    double scale[4] = {0, 0, 0, 0};       ///< head 1 x, y, then head 2 x, y
};

class IMarkLocator {
public:
    virtual ~IMarkLocator() = default;

    /// The platform's located flag for head 1 and the second one for head 2.
    virtual bool IsLocated(int /*platform*/) const { return false; }
    virtual bool IsLocated2(int /*platform*/) const { return false; }
    /// The transform of a platform's located panel; null when there is none.
    virtual const CProjection* PlatformProjection(int /*platform*/) const { return nullptr; }
    /// The head-2 transform of the current platform.
    virtual const CProjection* Head2Projection() const { return nullptr; }
    /// The module table: a platform's own (1 or 2) or the common one (0).
    virtual std::vector<TLocatedModule> ModuleTable(int /*platform*/) const { return {}; }

    /// Maps a design point through the given transform, or through the current
    /// platform's located transform when none is given; false (point unchanged) when
    /// no correction is available.
    virtual bool MapPoint(double x, double y, double& outX, double& outY, const CProjection* /*projection*/) {
        outX = x;
        outY = y;
        return false;
    }
    /// Turns and shifts a point by the located result of the module at that 1-based
    /// position of the module table; unchanged when it is not located.
    virtual void TransformByModule(double x, double y, double& outX, double& outY, int /*position*/) {
        outX = x;
        outY = y;
    }
    /// The globally located angle and offset.
    virtual void TransformGlobal(double x, double y, double& outX, double& outY) {
        outX = x;
        outY = y;
    }
    /// Locates the marks of the mark-list row at (x, y); nonzero when located.
    virtual int LocateAtPosition(double /*x*/, double /*y*/) { return 0; }
    /// Every platform and module transform back to the identity.
    virtual void ResetTransforms(bool /*notRollMachine*/) {}
    /// Clears the design mark records.
    virtual void ResetMarkData() {}
};
