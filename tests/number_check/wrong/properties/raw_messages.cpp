// Each line below writes a message number in place of its name.
constexpr msg::MessageId kTitle{msg::ExplorerSet, 135};
constexpr msg::MessageId kYes{614, 168};
constexpr msg::MessageId Text614(int32_t id) { return {msg::ExplorerSet, id}; }
constexpr int32_t kSet = 615;
void Tell() { IssueMessage(146, 3); }
// Named, in a comment or a text, it is not refused: 614/168, "3001".
constexpr msg::MessageId kNamed = msg::YesText;
