// The DLL that the needs_dll stand-in imports from.
extern "C" __declspec(dllexport) int tordep_ready() { return 1; }
