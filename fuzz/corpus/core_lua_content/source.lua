local t = { 1, 2, 'three' }
function f(a, ...) return #t + a end
