-- Run by the bindings test through DoScript: says that it ran.
print("Bindings: DoScript ran")
