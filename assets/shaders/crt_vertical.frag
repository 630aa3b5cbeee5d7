// A CRT look for a picture shown turned by 90 or 270 degrees: scanlines along the
// picture's own rows, which run up and down the screen, so the aperture grille's stripes
// run across the screen's rows instead.
void main()
{
    vec3 colour = texture(u_texture, v_uv).rgb;
    float row = fract(v_uv.y * u_textureSize.y) - 0.5;
    float pixelsPerRow = u_outputSize.y / u_textureSize.y;
    float scan = mix(1.0, 1.0 - 0.5 * smoothstep(0.15, 0.5, abs(row)), clamp((pixelsPerRow - 1.0) * 0.5, 0.0, 1.0));
    float stripe = mod(floor(gl_FragCoord.y), 3.0);
    vec3 mask = stripe < 0.5 ? vec3(1.0, 0.75, 0.75) : stripe < 1.5 ? vec3(0.75, 1.0, 0.75) : vec3(0.75, 0.75, 1.0);
    fragColor = vec4(min(colour * scan * mask * 1.25, vec3(1.0)), 1.0) * u_color;
}
