#pragma once
// The laser part of the device factories: which laser each hardware number makes, with
// the message number its link gets, whether its link takes the LaserCommPara settings
// string and which parameter record it is handed; and the making itself.
//
// Drivers are found by class name in a table of creators. The drivers of this build are
// in it from the start; further drivers join with RegisterLaserDriver at start-up.

#include <functional>
#include <memory>
#include <string>

#include "app/devices/laser.h"
#include "app/devices/laser_para.h"

class XIMCC;
class XILaserInngu;

/// The laser of one hardware number.
struct TFactoryLaser {
    int hardwareNumber = 0;
    const char* laserClass = nullptr;  ///< made by CreateLaser; null for the binary-frame lasers
    int messageNumber = 0;             ///< given to the link; 0: the link is left untouched
    bool settingsFromCommPara = false; ///< the link's settings string is LaserCommPara
    int recordType = -1;               ///< parameter record type id; -1: no record
    const char* innguClass = nullptr;  ///< made by CreateInnguLaser (26 and 36)
};

/// The row of a hardware number (7, 9, 11 to 49); null for any other number.
const TFactoryLaser* FindFactoryLaser(int hardwareNumber);

/// The device settings the laser making reads.
struct TLaserFactorySettings {
    int laserPort = 1;               ///< LASER LaserPort
    std::string laserCommPara;       ///< LASER LaserCommPara
    double laserIS = 0;              ///< LASER LaserIS
    int interfaceMode = 1;           ///< LASER InterfaceMode (JDSU trigger value)
    void* notifyWindow = nullptr;    ///< the application's main window
    XIMCC* controller = nullptr;     ///< the factory's controller (fiber lasers)
};

using LaserDriverCreator = std::function<std::unique_ptr<XILaser>()>;

/// Adds (or replaces) the creator of a driver class.
void RegisterLaserDriver(const std::string& laserClass, LaserDriverCreator creator);
/// A new driver of the class; null when this build has no such driver.
std::unique_ptr<XILaser> CreateLaserDriver(const std::string& laserClass);

/// The parameter record of a type id filled from the settings (values of the laser
/// interface); maxFrequency applies to the UV record (type 0). Null for an unknown id.
std::unique_ptr<TLaserUVPara> MakeLaserRecord(int recordType, const TLaserFactorySettings& settings,
                                              int maxFrequency = 1000000);

/// CreateLaser of the factory of a hardware number: constructs the driver, sets up its
/// link and hands it its record. Null when the number makes no such laser, the driver
/// is not in this build, or the driver refuses its record.
std::unique_ptr<XILaser> CreateFactoryLaser(int hardwareNumber, const TLaserFactorySettings& settings);

using InnguDriverCreator = std::function<std::unique_ptr<XILaserInngu>()>;

/// A new binary-frame (Inngu interface) driver of the class; null when there is none.
std::unique_ptr<XILaserInngu> CreateInnguDriver(const std::string& laserClass);

/// CreateInnguLaser of factories 26 and 36: the driver handed its record (current from
/// LaserIS, port from LaserPort). Null for other numbers or a refused record.
std::unique_ptr<XILaserInngu> CreateFactoryInnguLaser(int hardwareNumber, const TLaserFactorySettings& settings);

/// CreateLaser2 of factories 19 to 49: a second UV laser with message number 227, its
/// settings string from LaserCommPara and a maximum frequency of 200000 Hz.
std::unique_ptr<XILaser> CreateSecondUvLaser(const TLaserFactorySettings& settings);
