/*
 * Opens, fills and closes a programme record around a file replacement object that the caller
 * owns. A record that cannot be opened is a null pointer, which the other two functions accept, so
 * callers need no check of their own.
 */
#include "app/motion/programme_record.h"

#include "app/shell/core/logger.h"

std::unique_ptr<platform::FileReplacement> OpenProgramRecord(const std::string& path) {
    auto record = std::make_unique<platform::FileReplacement>(path);
    if (record->Open()) return record;
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "The programme record %s cannot be made (%s)", path.c_str(),
                                      platform::ReplaceErrorText(record->Error()).c_str());
    return nullptr;
}

void WriteProgramRecord(platform::FileReplacement* record, const std::string& text) {
    if (!record) return;
    std::string line = text;
    line += "\r\n";
    record->Write(line);
}

void CloseProgramRecord(std::unique_ptr<platform::FileReplacement>& record) {
    if (!record) return;
    if (!record->Commit()) {
        CLogger::GetInstance()->WriteLine(CLogger::ERROR,
                                          "The programme record %s could not be written (%s); the file of that name "
                                          "is as it was",
                                          record->Target().string().c_str(),
                                          platform::ReplaceErrorText(record->Error()).c_str());
    }
    // Dropped after a failed commit too, so the caller's pointer is null and a second close does
    // nothing.
    record.reset();
}
