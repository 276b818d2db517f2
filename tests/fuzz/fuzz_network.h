#pragma once
// A throw-away network for the fuzz targets: one temporary folder holding
// the volume SYS, set up at the first call and loaded by the host layer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The host folder of volume SYS.
const std::string& fuzz_volume();
// Writes `data` to `relative` below the volume (folders created).
void put_fuzz_file(std::string_view relative, const std::uint8_t* data, std::size_t size);
// The contents of a file below the volume ("" when missing).
std::string fuzz_file_text(std::string_view relative);
