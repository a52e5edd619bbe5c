// The physics behind model instances' collision: the render library builds
// collision triangles and meshes from ink through hooks, and these are the
// world's, over CollisionTriangle and CollisionTriMesh.
//
// Rules: installed once at start-up, before any instance builds collision,
// and never removed while instances hold it. Main thread only.
#pragma once

// Gives the render library's model instances their collision hooks.
void InstallInstanceCollisionHooks();
