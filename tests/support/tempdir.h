#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fixtures {

// A fresh folder that goes, with all in it, when the object does.
class TempDir {
public:
    TempDir() : folder(std::filesystem::temp_directory_path() / "vld-XXXXXX") {
        if (!mkdtemp(folder.data())) throw std::runtime_error("No temporary folder");
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() { std::filesystem::remove_all(folder); }

    const std::string& path() const { return folder; }
    std::string path(const std::string& name) const { return folder + "/" + name; }

    // Writes a file into the folder and returns its path.
    std::string write(const std::string& name, std::string_view content) const {
        std::ofstream(path(name), std::ios::binary) << content;
        return path(name);
    }

private:
    std::string folder;
};

inline std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

} // namespace fixtures
