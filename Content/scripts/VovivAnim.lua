-- Voviv's animations: the rider system loads the clips of its "voviv"
-- skeleton; the character keeps its idle pose between them.
VovivAnim = { skeleton = "voviv", idle = "Voviv_Idle" }
