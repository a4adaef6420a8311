// The shared library's own translation unit; the engine's code comes from the
// subsystem archives linked whole into it.
