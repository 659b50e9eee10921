#pragma once

#include <string>
#include <utility>
#include <vector>

namespace UpdaterTest
{

// The name=value pairs of an address's query (after its first '?'), in order,
// each value percent-decoded.
std::vector<std::pair<std::string, std::string>> QueryParameters(const std::string& address);
// The value of the first pair of that name; "<none>" without one.
std::string QueryValue(const std::string& address, const std::string& name);
// The text a crash report's log value carries (Base64 of a compressed byte
// block); "<undecodable>" when it is not one.
std::string DecodeLogValue(const std::string& value);

}
