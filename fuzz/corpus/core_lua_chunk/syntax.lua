local t = { 1, 2.5e3, 0x1F, "text\n\065", [[long
string]], nested = { a = true, b = nil }, [3] = function(...) return select('#', ...) end }
for i = 1, #t do if t[i] ~= nil then t[i] = t[i] .. "" elseif i > 2 then break end end
while false do repeat local x = -1 ^ 2 % 3 until x end
local function f(a, b, ...) return a and b or not a, a == b, a <= b, a >= b, a < b, a > b end
-- a comment
--[==[ a long
comment ]==]
return f(t.nested.a, t["x"]):method(1)
