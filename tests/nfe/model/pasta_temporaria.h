// A test fixture with a folder of its own under the system's temporary
// folder, removed after each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

class PastaTemporaria : public ::testing::Test {
protected:
    std::filesystem::path pasta_ = std::filesystem::temp_directory_path() /
                                   ("zv_nfe_model_" + std::to_string(::getpid()) + "_" +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { std::filesystem::create_directories(pasta_); }
    void TearDown() override { std::filesystem::remove_all(pasta_); }
    // Writes the bytes into the folder and returns the file's path.
    std::string gravar(const std::string& nome, const std::string& bytes) {
        const auto p = pasta_ / nome;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
};
