// A CRT look for a picture shown upright or upside down: scanlines along the picture's own
// rows, and an aperture grille of red, green and blue stripes down the screen's columns.
void main()
{
    vec3 colour = texture(u_texture, v_uv).rgb;
    float row = fract(v_uv.y * u_textureSize.y) - 0.5;
    // Scanlines need room: fade them in from one to three screen pixels per picture row.
    float pixelsPerRow = u_outputSize.y / u_textureSize.y;
    float scan = mix(1.0, 1.0 - 0.5 * smoothstep(0.15, 0.5, abs(row)), clamp((pixelsPerRow - 1.0) * 0.5, 0.0, 1.0));
    float stripe = mod(floor(gl_FragCoord.x), 3.0);
    vec3 mask = stripe < 0.5 ? vec3(1.0, 0.75, 0.75) : stripe < 1.5 ? vec3(0.75, 1.0, 0.75) : vec3(0.75, 0.75, 1.0);
    fragColor = vec4(min(colour * scan * mask * 1.25, vec3(1.0)), 1.0) * u_color;
}
