#pragma once

// Texts of the module's class factory, shared by the factory and the tests that read it.
namespace ambvst {

inline constexpr const char* vendorName = "Brasquel";
inline constexpr const char* pluginName = "NORVIK QUENMAR MASTERING LIMITER";
inline constexpr const char* controllerName = "NORVIK QUENMAR MASTERING LIMITER Controller";
inline constexpr const char* processorSubCategories = "Fx|Dynamics";
inline constexpr const char* pluginVersion = "1.2.0";
inline constexpr const char* sdkVersionText = "VST 3.8.1";

} // namespace ambvst
