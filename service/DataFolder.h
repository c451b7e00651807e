#pragma once

#include <string>

// Where the service keeps its database and files. Folders are made readable by their owner
// only, since they hold password hashes and medical images.
struct DataFolder {
    std::string root;
    std::string database;  // root/service.db
    std::string files;     // root/files: finished uploads, named by the service
    std::string incoming;  // root/incoming: uploads still arriving
    std::string lock;      // root/service.lock: held by the service that serves from here

    bool Prepare(const std::string& rootDir, std::string& error);
    // Removes what interrupted uploads of an earlier run left behind.
    void ClearIncoming() const;
};
