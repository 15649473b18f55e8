ControlAttribute a = AttrI16(73, 1);
bool Accepted(uint32_t kind) { return kind == 8195; }
ControlAttribute b = AttrInt(0, 1);  /* by position: 8195 in a comment is not read */
